#!/usr/bin/env bash
# Reruns every generator of tables and test fixtures under scripts/<module>/,
# in dependency order, each writing into the tree, and fails when the tree then
# differs from what is committed (a changed file, or a new file beside the
# generated ones). Run as root it installs the Debian packages the generators
# need; otherwise it names the missing ones. The CIF writer checks and the
# size-diagram check need the files the structure-file and results tests
# write, so it builds and runs those tests in a build folder of its own.
#   bash scripts/regenerate_fixtures.sh [build-dir, default build-regenerate]
# REGEN_JOBS sets the build's parallelism (default: the number of processors);
# BV_SOURCES the folder of published bond-valence files (default: the shared
# data folder beside the repository, ../shared/data).
set -euo pipefail
self="$(cd "$(dirname "$0")" && pwd)/$(basename "$0")"
cd "$(dirname "$0")/.."
root="$(pwd)"
build_dir="${1:-build-regenerate}"
jobs="${REGEN_JOBS:-$(nproc)}"
bv_sources="${BV_SOURCES:-$root/../shared/data}"
py=/usr/bin/python3
# numpy's linear algebra through Debian's reference BLAS and LAPACK, as the
# committed references were made: an optimised BLAS chosen as the system's
# alternative changes their last digits (and picks other eigenvectors of a
# repeated eigenvalue).
for d in /usr/lib/x86_64-linux-gnu/blas /usr/lib/x86_64-linux-gnu/lapack; do
  [ -d "$d" ] && export LD_LIBRARY_PATH="$d${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}"
done

# cctbx: the crystal, space-group and symmetry fixtures and the table
# derivations; gemmi: space-group texts and the CIF references; spglib: the
# Wyckoff letter comparison; numpy and scipy: the numerical references;
# gfortran: the formatted-text golden tables; hershey-fonts-data: the canvas
# font; pymatgen: the bond-valence sums; pil: the PNG decoder; periodictable
# and vtk9: the formula weights and the grid-file check; libxy-bin: the
# instrument-format reference points of the data reader; pycifrw: the
# second CIF reader of the results checks; fityk: the single-peak fits of
# the profile tools' peak fitting; ase: the pair-distribution G(r);
# xraylib: the tube lines of the mouse tools; imagemagick: the editor's BMP
# pictures; ghostscript: the PNG reader's seeds; ncompress and p7zip-full:
# the packed numor of the retrieval fixtures; the rest builds the tests and
# the report recorder.
packages=(python3-cctbx python3-gemmi python3-spglib python3-numpy python3-scipy gfortran hershey-fonts-data
          python3-pymatgen python3-pil python3-periodictable python3-vtk9 libxy-bin libblas3 liblapack3 python3-pycifrw
          python3-skimage python3-contourpy fityk python3-ase python3-xraylib imagemagick ghostscript ncompress p7zip-full
          cmake ninja-build g++ libgtest-dev libgmock-dev zlib1g-dev)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  if [ "$(id -u)" -eq 0 ]; then
    echo "Installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq
    apt-get install -y -qq "${missing[@]}"
  else
    echo "Missing packages: ${missing[*]}" >&2
    echo "Install them with: sudo apt-get install ${missing[*]}" >&2
    exit 1
  fi
fi

# What each generator writes (relative to the root); the final check covers
# exactly these paths.
fd=library/foundations/tests/data
sg=library/spacegroups
cd_=library/crystal/tests/data
sc=library/scattering
sio=library/structure_io/tests/data/structure_io
outputs=(
  scripts/refine/magnetic_phases.dat
  "$fd/textio/golden.txt"
  "$fd/strings/strtext/number_texts.tsv"
  "$fd/maths/mcore/special_reference.tsv"
  "$fd/maths/linalg"
  "$fd/maths/sort_ref.inc" "$fd/maths/spline_ref.inc" "$fd/random/random_ref.inc"
  "$fd/small_geometry/eigen3_numpy.txt" "$fd/small_geometry/inverse3_numpy.txt"
  "$sc/chemtables_data.cpp"
  "$sc/tests/data/harmonics"
  "$sc/tests/data/peaks/e1_erfc_reference.txt" "$sc/tests/test_peaks_axial_reference.cpp"
  "$sc/tests/test_peaks_tof.cpp" "$sc/tests/test_peaks_axial.cpp"
  "$sc/tests/data/fft/fft_benchmark_sizes.tsv"
  "$sg/data/sg_info.tsv" "$sg/data/wyckoff.tsv"
  "$sg/spgtables_data_generators.cpp" "$sg/spgtables_data_info.cpp"
  "$sg/spgtables_data_settings.cpp" "$sg/spgtables_data_wyckoff.cpp"
  "$sg/tests/data/spgtables"
  "$sg/tests/data/symmetry/hall_groups.tsv" "$sg/tests/data/symmetry/op_texts.tsv"
  "$sg/tests/data/symmetry/elements.tsv"
  "$sg/tests/data/symmetry/build"
  "$sg/tests/data/symmetry/more"
  "$cd_/cell" "$cd_/atoms"
  "$cd_/reflections/refl_reference.txt" "$cd_/reflections/refl_origin_choice.tsv"
  "$cd_/reflections/refl_setting_absences.tsv"
  "$cd_/geometry/p21c_image_sigma_reference.txt" "$cd_/geometry/r3c_image_sigma_reference.txt"
  "$cd_/geometry/image_sigma_reference.txt"
  "$sio/cif_reference.tsv"
  "$sio/written_form0.cif" "$sio/written_form1.cif" "$sio/written_form2.cif"
  "$sio/cif_writer_gemmi.txt"
  library/molecules/tests/data/molecules
  library/bond_valence/data library/bond_valence/bond_valence_data.cpp
  library/bond_valence/tests/data/bond_valence
  platform/gfx/gfx_font_data.cpp platform/gfx/tests/data/gfx/png_checksums.tsv platform/ui/tests/data/ui
  refine/profiles/tests/data/profiles
  refine/job/job_slots.h
  platform/gl/tests/data/gl platform/plot/tests/data/plot platform/gfx/fuzz/corpus/gfx_png
  refine/codes/tests/data/codes
  refine/scattering/tests/data/scattering/sf_reference.tsv
  refine/scattering/tests/data/scattering/sf_crystal_reference.tsv
  refine/scattering/tests/data/scattering/sf_objects_reference.tsv
  refine/scattering/tests/data/scattering/modes_positions.tsv
  refine/scattering/tests/data/scattering/modulated_reference.tsv
  refine/scattering/tests/data/scattering/magsf_reference.tsv
  "$sio/formula_weights.tsv" "$sio/pdb_models.tsv"
  refine/control/tests/data/control
  refine/data/tests/data/data
  refine/names/tests/data/names/names_cell_box_cells.tsv
  refine/reflections/tests/data/reflections
  refine/scattering/scattering_magnetic_ff_orbitals.cpp
  refine/scattering/tests/data/scattering/magnetic_ff_reference.tsv
  refine/setup/tests/data/setup
  refine/analysis/tests/data/analysis
  "$cd_/reflections/refl_identity.tsv"
  refine/pattern/tests/data/pattern refine/cycle/tests/data/cycle refine/integrated/tests/data/integrated
  refine/results/tests/data/results refine/search/tests/data/search
  scripts/results/final_references.txt scripts/results/microstructure_breadths.txt
  scripts/results/microstructure_voigt_breadths.txt scripts/results/microstructure_anisotropic.txt
  scripts/results/strain_deviation_reference.txt
  scripts/results/size_strain_vts_check.txt
  scripts/results/cif_check_magnetic.txt scripts/results/cif_check_profile.txt scripts/results/cif_check_report.txt
  scripts/results/cif_spin_density_reference.txt
  examples/neutron_orthorhombic examples/two_phases examples/two_stage examples/xray_hexagonal
  library/patterns/tests/data/patterns library/patterns/lsq/tests/data/lsq
  library/patterns/maps/tests/data/maps library/patterns/maps/maps_case_table.cpp
  library/structure_factors/tests/data/sfac
  tools/calculator/tests/data/calculator
  library/rawdata/tests/data/rawdata
  tools/rigid_bodies/tests/data/rigid_bodies/descriptions.tvl
  tools/rigid_bodies/tests/data/rigid_bodies/descriptions_cartesian.tsv
  tools/propagation_vectors/tests/data/propagation_vectors
  densmap/tests/data/densmap
  tools/pair_distribution/tests/data/pair_distribution
  laminex/input/tests/data/laminex/data.sfc laminex/input/tests/data/laminex/sfc_reference.txt
  reduction/reduce/tests/data/reduce
  optimise/refcodes/tests/data/refcodes/refcodes_sites.tsv optimise/refcodes/tests/data/refcodes/refcodes_operators.tsv
  optimise/refcodes/tests/data/refcodes/refcodes_cell_constraints.tsv
  optimise/refcodes/tests/data/refcodes/refcodes_spherical_moments.tsv
  plot/profile_tools/tests/data/profile_tools optimise/cost/tests/data/cost
  tools/magnetic_cif/tests/data/magnetic_cif examples/magnetic_cif
  tools/irrep_frontend/tests/data/irrep_database visualiser/tests/data/visualiser
  tools/magnetic_groups/tests/data/magnetic_groups optimise/anneal/tests/local_references.h
  library/peak_profiles/tests/test_peak_profiles_reference.inc tools/powder_pattern/tests/powder_srtio3_reference.inc
  plot/views/tests/data/views viewer/scene/tests/data
  tools/space_group_check/tests/data/quendal tools/space_group_explorer/tests/data/symvaro
  plot/shell/tests/data/files reduction/retrieval/tests/data/retrieval
  editor/tests/data/editor/pattern24.bmp editor/tests/data/editor/pattern_palette.bmp
  laminex/driver/tests/data/laminex_run/run_reference.txt laminex/driver/tests/data/laminex_run/fit_obs.xys
  laminex/driver/tests/data/laminex_run/fit_spectrum.txt visualiser/tests/data/omnira/absences_reference.txt
  plot/views/detector/tests/data/detector/cross_section.tsv plot/views/detector/tests/data/detector/map_binning.txt
  plot/views/detector/tests/data/detector/cross_section_reference.txt plot/views/detector/tests/data/detector/ub_reference.txt
  plot/shell/tests/data/mouse/two_theta_reference.txt plot/shell/tests/data/mouse/tube_lines_reference.txt
  plot/profile_tools/operations/tests/data/profile_operations/kernels_ref.txt
  plot/profile_tools/search/tests/data/search_reference.txt
  editor/dialogs/constraints/tests/data/editor_constraints/codewords.txt
  editor/dialogs/general/tests/data/general_dialogs/space_groups.txt
  editor/conversions/tests/data/cif_reference.txt editor/conversions/tests/data/shelx_reference.txt
  plot/shell/tests/data/pdf/quartz.reference.tsv plot/shell/tests/data/pdf/rocksalt.reference.tsv
  plot/profile_tools/peak_fit/tests/data
  refine/console/tests/data/console/recovery_xray.vmf refine/console/tests/data/console/recovery_xray.dat
  refine/console/tests/data/console/recovery_xray_true.txt
)
# Folders a generator writes into: a file that appears there is reported too.
out_dirs=("$fd" "$sc" "$sc/tests/data" "$sg" "$sg/data" "$sg/tests/data" "$cd_" "$sio" library/molecules/tests/data library/bond_valence
          library/bond_valence/tests/data/bond_valence platform/gfx platform/gfx/tests/data/gfx platform/ui/tests/data/ui refine/profiles
          refine/codes/tests/data refine/scattering/tests/data/scattering refine/control/tests/data/control
          refine/data/tests/data/data refine/names/tests/data/names refine/reflections/tests/data/reflections
          refine/setup/tests/data/setup refine/analysis/tests/data/analysis refine/pattern/tests/data/pattern
          refine/cycle/tests/data/cycle refine/integrated/tests/data/integrated refine/results/tests/data/results
          refine/search/tests/data/search examples library/patterns/tests/data library/patterns/lsq/tests/data
          library/patterns/maps library/patterns/maps/tests/data library/structure_factors/tests/data
          tools/calculator/tests/data library/rawdata/tests/data tools/rigid_bodies/tests/data/rigid_bodies
          tools/propagation_vectors/tests/data/propagation_vectors densmap/tests/data/densmap
          tools/pair_distribution/tests/data/pair_distribution laminex/input/tests/data/laminex
          reduction/reduce/tests/data/reduce optimise/refcodes/tests/data/refcodes
          plot/profile_tools/tests/data/profile_tools optimise/cost/tests/data/cost tools/magnetic_cif/tests/data/magnetic_cif
          tools/magnetic_cif/tests/data/magnetic_cif/spglib examples/magnetic_cif
          tools/irrep_frontend/tests/data/irrep_database visualiser/tests/data/visualiser
          tools/magnetic_groups/tests/data/magnetic_groups tools/space_group_check/tests/data/quendal
          tools/space_group_explorer/tests/data/symvaro tools/magnetic_cif/tests/data/magnetic_cif/written
          viewer/scene/tests/data viewer/files/tests/data laminex/stacking/tests/data/laminex_stacking
          densmap/window/tests/data examples/thermant refine/results/tests/data/results
          plot/shell/tests/data/files reduction/retrieval/tests/data/retrieval editor/tests/data/editor
          laminex/driver/tests/data/laminex_run visualiser/tests/data/omnira plot/views/detector/tests/data/detector
          plot/shell/tests/data/mouse plot/profile_tools/operations/tests/data/profile_operations
          plot/profile_tools/search/tests/data editor/dialogs/constraints/tests/data/editor_constraints
          editor/dialogs/general/tests/data/general_dialogs editor/conversions/tests/data plot/shell/tests/data/pdf
          plot/profile_tools/peak_fit/tests/data refine/console/tests/data/console)
untracked_before="$(git ls-files --others --exclude-standard -- "${out_dirs[@]}" | sort)"

# A generator that fails is reported and the others still run.
failed=()
run() {
  echo "== $*"
  "$@" || failed+=("$*")
}

# The library, built once for the steps that run its code.
configured=""
build_log="$(mktemp)"
trap 'rm -f "$build_log"' EXIT
build() {
  if [ -z "$configured" ]; then
    cmake -S . -B "$build_dir" -G Ninja -DTAVELOX_BENCH=OFF >"$build_log" 2>&1 || { tail -n 30 "$build_log"; return 1; }
    configured=yes
  fi
  cmake --build "$build_dir" -j "$jobs" --target "$@" >"$build_log" 2>&1 || { tail -n 30 "$build_log"; return 1; }
}

# Foundations: gfortran's own editing for the formatted-text layer and the
# number writers; numpy/scipy references of the maths, random and geometry modules.
run bash scripts/foundations/textio_golden.sh
run sh scripts/foundations/strings_number_texts.sh
run "$py" scripts/foundations/maths_special_reference.py
run "$py" scripts/foundations/maths_linalg_reference.py
run "$py" scripts/foundations/maths_random_sort_reference.py
run "$py" scripts/foundations/small_geometry_eigen_reference.py

# Scattering: the compiled-in chemical tables from their TSV sources, then the
# harmonics and peak-kernel references (the axial-divergence table is written
# between the markers of its test source), and the time-of-flight and exact
# axial-divergence kernels by direct convolution (scipy quad), written between
# the markers of their test sources too.
run "$py" scripts/scattering/chemtables_generate.py
run "$py" scripts/scattering/harmonics_reference.py
run "$py" scripts/scattering/peaks_e1_reference.py
run "$py" scripts/peaks/peaks_axial_reference.py
run "$py" scripts/peaks/peaks_convolution_reference.py
run "$py" scripts/scattering/fft_benchmark_reference.py

# Space groups: the derived columns of the information table and the Wyckoff
# table sources first, then the compiled-in tables from all four sources, then
# the fixtures (symmetry_more_fixtures.py reads the generated tables).
run "$py" scripts/spacegroups/spgtables_derive.py
run "$py" scripts/spacegroups/spgtables_wyckoff.py
run "$py" scripts/spacegroups/spgtables_generate.py
run "$py" scripts/spacegroups/spgtables_fixtures.py
run "$py" scripts/spacegroups/symmetry_fixtures.py
run "$py" scripts/spacegroups/symmetry_build_fixtures.py
run "$py" scripts/spacegroups/symmetry_more_fixtures.py
# The operators of groups moved to non-conventional cells (gemmi).
run "$py" scripts/spacegroups/symmetry_nonconv_reference.py
# The reports and blocks of every build, recorded by a small program over the
# built library (a regression record for the speed work, not an outside reference).
symmetry_build_reports() {
  build tavelox_symmetry || return 1
  local libs tmp rc
  libs="$(ls "$build_dir"/library/spacegroups/*.a "$build_dir"/library/foundations/*.a "$build_dir"/platform/*/*.a)"
  tmp="$(mktemp -d)"
  # The archive list is split on purpose, and given twice for their mutual references.
  # shellcheck disable=SC2086
  g++ -std=c++20 -O2 -Ilibrary -I. scripts/spacegroups/symmetry_build_reports.cpp $libs $libs -o "$tmp/reports" &&
    "$tmp/reports" > "$sg/tests/data/symmetry/build/reports.tsv"
  rc=$?
  rm -rf "$tmp"
  return "$rc"
}
run symmetry_build_reports
# The cells and reflection lists of the previous build, recorded the same way
# for the speed work of the crystal module.
crystal_identity_records() {
  build tavelox_reflections || return 1
  local libs tmp rc
  libs="$(ls "$build_dir"/library/crystal/*.a "$build_dir"/library/spacegroups/*.a "$build_dir"/library/foundations/*.a "$build_dir"/platform/*/*.a)"
  tmp="$(mktemp -d)"
  # shellcheck disable=SC2086
  g++ -std=c++20 -O2 -Ilibrary -I. -Ilibrary/crystal/tests scripts/crystal/speed_identity_fixtures.cpp $libs $libs -o "$tmp/identity" &&
    "$tmp/identity" cell > "$cd_/cell/cell_identity.tsv" &&
    "$tmp/identity" reflections > "$cd_/reflections/refl_identity.tsv"
  rc=$?
  rm -rf "$tmp"
  return "$rc"
}
run crystal_identity_records

# Crystal: cells, tensor constraints, reflections (written to stdout), geometry.
run "$py" scripts/crystal/cell_reference.py
run "$py" scripts/crystal/atoms_tensor_fixtures.py
reflections_to_file() { "$py" scripts/crystal/reflections_fixtures.py > "$cd_/reflections/refl_reference.txt"; }
run reflections_to_file
origin_choice_to_file() {
  "$py" scripts/crystal/reflections_origin_choice_fixtures.py > "$cd_/reflections/refl_origin_choice.tsv"
}
run origin_choice_to_file
# The absences of every setting of the information table (gemmi, written to stdout).
setting_absences_to_file() {
  "$py" scripts/crystal/reflections_setting_absences.py > "$cd_/reflections/refl_setting_absences.tsv"
}
run setting_absences_to_file
# The deviations of distances and angles between images of atoms (numpy,
# central differences over each atom's coordinates and the cell).
run "$py" scripts/crystal/geometry_image_sigma.py

# Structure files: the CIF references, then the writer's output from the
# structure-file tests checked by gemmi and copied in as the expected texts.
run "$py" scripts/structure_io/cif_reference.py
cif_writer_check_over_test_output() {
  build structure_io_tests || return 1
  local program tmp rc
  program="$(find "$build_dir" -type f -name structure_io_tests -perm -u+x | head -n 1)"
  # The tests copy the files they write into the folder TAVELOX_KEEP_CIF names.
  tmp="$(mktemp -d)"
  (cd "$(dirname "$program")" && TAVELOX_KEEP_CIF="$tmp" ./structure_io_tests --gtest_filter='*CifWriteRead*' >/dev/null) &&
    "$py" scripts/structure_io/cif_writer_check.py "$tmp"
  rc=$?
  rm -rf "$tmp"
  return "$rc"
}
run cif_writer_check_over_test_output
# Formula weights (periodictable) and unit-cell atom counts (gemmi) of the
# molecule lists and the model writer; the committed .vts grid read by vtk.
run "$py" scripts/structure_io/export_references.py
run "$py" scripts/structure_io/vts_check.py

# Molecules: positions, distances, partner pairs, cells and placements.
run "$py" scripts/molecules/molecules_reference.py

# Bond valences: the published files keyed into the module's TSV sources,
# then the compiled-in tables from them.
run "$py" scripts/bond_valence/bond_valence_key_data.py "$bv_sources"
run "$py" scripts/bond_valence/bond_valence_generate.py
run "$py" scripts/bond_valence/bv_sums_reference.py
run "$py" scripts/bond_valence/bv_maps_reference.py

# Platform: the canvas font from Debian's vector fonts.
run "$py" scripts/platform/gfx_font_generate.py
# The PNG files the canvas writes, decoded by an independent decoder.
png_checksums() {
  build gfx_tests || return 1
  "$py" scripts/platform/gfx_png_checksums.py "$(find "$build_dir" -type f -name gfx_tests -perm -u+x | head -n 1)"
}
run png_checksums
# The 3-D layer's and the contour and chart graphics' golden rasters and
# call list from the built test programs, and the PNG reader's seeds
# (ghostscript): look at every raster before committing it.
gl_rasters() {
  build gl_tests plot_tests || return 1
  bash scripts/platform_gl/golden_rasters.sh "$build_dir"
}
run gl_rasters
# The widgets' pictures: tool-bar buttons of 24 and 16 pixels and a picture
# field's PNG (zlib), and a file that is no PNG.
run "$py" scripts/platform/make_ui_fixtures.py

# The refinement core: the codeword constraints, the instrumental profile
# references and the Pearson VII tables.
run "$py" scripts/codes/codes_fixtures.py
run "$py" scripts/refine/profiles_reference.py
# The refinement job's slot catalogue: its named constants and rows from the
# table of slots (scripts/job/job_slots.tsv).
run "$py" scripts/job/job_slots_generate.py
run "$py" scripts/profiles/profiles_shape_reference.py
run "$py" scripts/profiles/profiles_broadening_reference.py
# The structure factors of a phase (cctbx over the library's form-factor sources).
run "$py" scripts/scattering_species/scattering_sf_reference.py
# The crystal structure factor against cctbx's direct sums, and the shape
# form factors against scipy's closed forms and quadratures.
run "$py" scripts/scattering/sf_crystal_reference.py
run "$py" scripts/scattering/sf_objects_reference.py
# The crystal sums of 22 structures over every crystal system (cctbx).
run "$py" scripts/scattering/cctbx_sf_groups.py
# The symmetry-mode positions (numpy, over the atoms of sf_crystal_reference.tsv)
# and the modulated structure factor of commensurate supercells (cctbx).
run "$py" scripts/scattering/modes_positions.py
run "$py" scripts/scattering/modulated_reference.py
# The control-file reader's cell metric (cctbx); the parameter-name module's
# cell-limit boxes (cctbx, written to stdout).
run "$py" scripts/control/cell_metric_reference.py
names_cells_to_file() {
  "$py" scripts/names/make_cell_limit_fixture.py > refine/names/tests/data/names/names_cell_box_cells.tsv
}
run names_cells_to_file
# Measured patterns: xylib's points of the instrument-format fixtures, numpy's
# fixed-width read of the bank format, scipy's cylinder transmission.
run bash scripts/data/xylib_reference.sh
run "$py" scripts/data/bank_reference.py
run "$py" scripts/data/cylinder_transmission.py
# Powder reflections: generated lists and satellites (cctbx), Lorentz factors,
# cylinder absorption and the Wright azimuth average (numpy, scipy).
run "$py" scripts/reflections/generated_lists.py
run "$py" scripts/reflections/satellites.py
run "$py" scripts/reflections/lorentz_factors.py
run "$py" scripts/reflections/cylinder_absorption.py
run "$py" scripts/reflections/wright_azimuth.py
# Preferred-orientation factors of oblique cells (gemmi, scipy).
run "$py" scripts/reflections/po_metric_references.py
# The integrated-intensity files and their references (numpy, cctbx), the Laue
# spectrum (numpy) and the rigid-body structure factor (cctbx, scipy, mmtbx).
run "$py" scripts/reflections/int_references.py
run "$py" scripts/reflections/laue_spectrum_reference.py
run "$py" scripts/reflections/rigid_sf_reference.py
# Magnetic form factors: the orbital coupling constants compiled in, and the
# radial integrals by scipy quadrature (written to stdout).
run "$py" scripts/scattering/magnetic_gaunt_generate.py
magnetic_ff_to_file() {
  "$py" scripts/scattering/magnetic_ff_reference.py > refine/scattering/tests/data/scattering/magnetic_ff_reference.tsv
}
run magnetic_ff_to_file
# The magnetic structure factor from its definitions (numpy, written to stdout).
magsf_to_file() {
  "$py" scripts/scattering/magsf_reference.py > refine/scattering/tests/data/scattering/magsf_reference.tsv
}
run magsf_to_file
# The run set-up: rotation symbols, contents and densities (cctbx,
# periodictable), backgrounds of every model and type-2 corrections (numpy, scipy).
run "$py" scripts/setup/gen_setup_references.py
run "$py" scripts/setup/run_background_references.py
run "$py" scripts/setup/run_correction_references.py
# The refinement analysis: transforms (numpy, scipy), resampling (numpy),
# resolution shells (cctbx).
run "$py" scripts/analysis/analysis_fft_reference.py
run "$py" scripts/analysis/analysis_resample_reference.py
run "$py" scripts/analysis/analysis_delta_reference.py
# The anomalous-difference file of a pair at two wavelengths (numpy).
run "$py" scripts/analysis/analysis_anomalous_reference.py
# The profile file: the reflection positions (cctbx, written to stdout), and the
# committed column-layout goldens read back by an independent parser (numpy).
profile_two_theta_to_file() {
  "$py" scripts/analysis/profile_two_theta.py > refine/analysis/tests/data/analysis/profile_two_theta.tsv
}
run profile_two_theta_to_file
profile_parse_goldens() {
  local f d=refine/analysis/tests/data/analysis
  for f in profile_columns_3 profile_columns_m3; do
    "$py" scripts/analysis/profile_parse.py "$d/$f.prf" > "$d/${f}_parsed.tsv" || return 1
  done
}
run profile_parse_goldens
# The pattern: background models, the transformed file background and one
# point of the normal equations (numpy); the fast crystal structure factor (cctbx).
run "$py" scripts/pattern/background_reference.py
run "$py" scripts/pattern/crystal_opt_reference.py
# The cycle: cells and their deviations (cctbx, numpy), the Fourier-filtered
# background, the phase R-factors and the agreement statistics (numpy), all
# written to stdout; the normal-matrix inversion (numpy), the restraint
# distances and angles (gemmi) and the agreement sums of a simulated pattern.
cycle_to_files() {
  local d=refine/cycle/tests/data/cycle
  "$py" scripts/cycle/cycle_cell_reference.py > "$d/cell_reference.tsv" &&
    "$py" scripts/cycle/cycle_fourier_background_reference.py > "$d/fourier_background_reference.tsv" &&
    "$py" scripts/cycle/cycle_r_factors_reference.py > "$d/r_factors_reference.tsv" &&
    "$py" scripts/cycle/cycle_reliability_reference.py > "$d/reliability_reference.tsv"
}
run cycle_to_files
run "$py" scripts/cycle/driver_normal_reference.py
run "$py" scripts/cycle/driver_restraints_reference.py
run "$py" scripts/cycle/driver_scor_reference.py
# The two large powder jobs of the cycle benchmark and the threads tests
# (212 and 462 parameters; cctbx, numpy).
run "$py" scripts/cycle/make_large_jobs.py
# Integrated intensities: agreement factors (numpy, cctbx) and M-perp (numpy).
run "$py" scripts/integrated/agreement_reference.py
run "$py" scripts/integrated/perpendicular_reference.py
# Results: the symmetry-mode structures (numpy); the weight fractions and
# ellipsoids (numpy, cctbx) and the integral breadths (scipy), whose printed
# records are kept beside their scripts.
run "$py" scripts/results/mode_structures_reference.py
final_references_record() { "$py" scripts/results/final_references.py > scripts/results/final_references.txt; }
run final_references_record
microstructure_breadths_record() {
  "$py" scripts/results/microstructure_breadths.py > scripts/results/microstructure_breadths.txt
}
run microstructure_breadths_record
# The Voigt integral breadths (scipy), and the anisotropic size and strain of
# one reflection and the strain's deviation along a few directions (numpy),
# printed as rows of the strain-file tests; the records are kept beside the scripts.
microstructure_voigt_breadths_record() {
  "$py" scripts/results/microstructure_voigt_breadths.py > scripts/results/microstructure_voigt_breadths.txt
}
run microstructure_voigt_breadths_record
microstructure_anisotropic_record() {
  "$py" scripts/results/microstructure_anisotropic.py > scripts/results/microstructure_anisotropic.txt
}
run microstructure_anisotropic_record
strain_deviation_record() {
  "$py" scripts/results/strain_deviation_reference.py > scripts/results/strain_deviation_reference.txt
}
run strain_deviation_record
# The results tests matching the filter ($2), run with the environment
# variable $1 naming a fresh temporary folder they copy their files into, then
# the check $3 given that folder; the folder is removed afterwards.
over_results_test_output() {
  local var="$1" filter="$2" check="$3" program tmp rc
  build refine_results_tests || return 1
  program="$(find "$build_dir" -type f -name refine_results_tests -perm -u+x | head -n 1)"
  tmp="$(mktemp -d)"
  (cd "$(dirname "$program")" && env "$var=$tmp" ./refine_results_tests --gtest_filter="$filter" >/dev/null) &&
    "$check" "$tmp"
  rc=$?
  rm -rf "$tmp"
  return "$rc"
}
# The size diagram the results tests write, read by python3-vtk9; its record
# is kept beside the script.
size_strain_vts_check() {
  "$py" scripts/results/size_strain_vts_check.py "$1/ms_size_1.vts" > scripts/results/size_strain_vts_check.txt
}
run over_results_test_output TAVELOX_KEEP_VTS '*SphereDiagramAsVtkReadsIt' size_strain_vts_check
# The CIF files the results tests write (magnetic P1 files, powder profiles,
# structure reports), read back by gemmi, PyCifRW, pymatgen, spglib and iotbx;
# the records are kept beside the scripts.
cif_checks() {
  "$py" scripts/results/cif_check_magnetic.py "$1" > scripts/results/cif_check_magnetic.txt &&
    "$py" scripts/results/cif_check_profile.py "$1" > scripts/results/cif_check_profile.txt &&
    "$py" scripts/results/cif_check_report.py "$1" > scripts/results/cif_check_report.txt
}
run over_results_test_output TAVELOX_CIF_FIXTURE_OUT '*Cif_Magnetic*:*Cif_Profile*:*Cif_Report*' cif_checks
# The spin-density map by direct summation (numpy, gemmi), printed once and
# typed into its test; the record is kept beside the script.
spin_density_record() {
  "$py" scripts/results/cif_spin_density_reference.py > scripts/results/cif_spin_density_reference.txt
}
run spin_density_record
# The structure-file writers: the committed instruction files read by iotbx,
# the group operators (sgtbx), the bond-valence geometry CIF read by gemmi and
# PyCifRW, and the atoms-file images in the cell (cctbx, numpy).
run "$py" scripts/results/structure_exports_reference.py
# Search: the toy-search fixture (cctbx).
run "$py" scripts/search/gen_toy_search.py
# The annealing tests: structure factors (cctbx, direct sums, anomalous),
# form-factor tables (gemmi, scipy constants) and the toy recovery (cctbx).
run "$py" scripts/search/anneal_reference.py
# The shipped example jobs: patterns simulated with cctbx and numpy (fixed
# seeds), their control files and the true values of every refined parameter.
run "$py" scripts/examples/simulate_examples.py
# Values printed once and typed into the tests' sources in their own layout
# (magnetic deviations of the cycle, vector helpers and magnetic frames of the
# search, the stacking ensembles (numpy, gemmi), the cell limits' extremes
# (cctbx, scipy), the site ties of settings outside the symbol table (cctbx)):
# no committed file to compare, so these runs only show that the scripts still
# run.
printed_for_test_sources() {
  local f
  for f in scripts/cycle/cycle_magnetic_sigma.py scripts/search/gen_vector_cases.py \
           scripts/search/gen_frame_cone.py scripts/search/gen_frame_moments.py scripts/search/gen_frame_orbits.py \
           scripts/laminex/make_ensemble_refs.py scripts/names/make_cell_limit_ranges.py \
           scripts/refcodes/refcodes_sites_bases.py; do
    "$py" "$f" >/dev/null || return 1
  done
}
run printed_for_test_sources

# Pattern files: the fixtures and xylib's, numpy's and scipy's readings of
# them; the least-squares fits (scipy); the isosurface case table and the
# density-map references (numpy, scipy, skimage, contourpy, cctbx, gemmi);
# the structure factors of the library module (cctbx).
run "$py" scripts/patterns/make_references.py
run "$py" scripts/patterns/make_reader_references.py
run "$py" scripts/lsq/lsq_reference.py
run "$py" scripts/maps/iso_case_table.py
run "$py" scripts/maps/maps_reference.py
run "$py" scripts/structure_factors/sfac_reference.py
# The calculator: the table entries, generated groups, element symbols and
# changes of basis of its screens (cctbx).
run "$py" scripts/calculator/calculator_reference.py
run "$py" scripts/calculator/calculator_structure_reference.py
run "$py" scripts/calculator/calculator_geometry_reference.py
# Raw-data numors: the fixture files of every instrument layout (powder and
# single crystal, with the frame images of numpy and the printouts checked by
# gfortran), the store tree and a compressed numor (gzip checks the
# compression); the calibration files of every layout and the merges' spline
# and Monte Carlo references (numpy, scipy).
run "$py" scripts/rawdata/make_numors.py
run "$py" scripts/rawdata/make_calibrations.py
run "$py" scripts/rawdata/make_merge_reference.py
# The diffractometer geometry: angles, cells and rotations (numpy, scipy,
# cctbx) and the golden number fields of its reports (gfortran).
run "$py" scripts/rawdata/make_geometry_reference.py
run "$py" scripts/rawdata/make_geometry_golden.py
# The console tools: the four descriptions of the rigid-body converter's
# molecules (cctbx, numpy) and the satellites of the propagation-vector
# search (numpy).
run "$py" scripts/rigid_bodies/make_descriptions.py
run "$py" scripts/propagation_vectors/make_satellites.py
# The pair-distribution job: the cell atoms of its structures, the
# coherent scattering lengths (cctbx) and the G(r) references (cctbx, ase).
run "$py" scripts/pair_distribution/make_cell_atoms_reference.py
run "$py" scripts/pair_distribution/make_neutron_lengths_reference.py
run "$py" scripts/pair_distribution/make_pdf_reference.py
run "$py" scripts/pair_distribution/make_transform_reference.py
# Its G(r) of oblique cells and of the width and scale options by a direct
# sum over a box of cells (gemmi, numpy).
run "$py" scripts/pair_distribution/make_pdf_options_reference.py
run "$py" scripts/space_group_check/make_selection_reference.py
run "$py" scripts/space_group_explorer/make_group_reference.py
run "$py" scripts/magnetic_cif/make_group_operations_reference.py
# The peers' readings of the magnetic CIFs the writer test keeps as golden
# copies (MAGNETIC_REPORT_WRITE_GOLDEN=1 magnetic_cif_tests rewrites them).
run "$py" scripts/magnetic_cif/read_written_mcif.py
# The stacking-fault program's scattering-factor file in its fixed columns
# (cctbx form factors and neutron lengths), and the merged reflections of the
# data-reduction program (cctbx).
run "$py" scripts/laminex/make_sfc_fixture.py
run "$py" scripts/reduce/make_merge_references.py
# The optimisation program's refinement codes: the free parameters of every
# Wyckoff position (cctbx) and the operator texts of its listing (gemmi).
run "$py" scripts/refcodes/refcodes_sites.py
run "$py" scripts/refcodes/refcodes_operators.py
run "$py" scripts/refcodes/refcodes_cell_constraints.py
run "$py" scripts/refcodes/refcodes_spherical_moments.py
# The optimiser's cost functions: structure factors, merged observations,
# restraints and profiles of its tests (cctbx, gemmi, numpy).
run "$py" scripts/cost/make_cost_references.py optimise/cost/tests/data/cost
# The plotting program's profile readers: profile, column, pair and
# pair-distribution files written from the layouts (numpy).
run "$py" scripts/profile_tools/write_profile_fixtures.py
# The visualiser's job: reciprocal metrics, layer counts and a Niggli cell
# with its Bravais type (cctbx).
run "$py" scripts/visualiser/make_visualiser_reference.py
# The magnetic space-group database (spglib numbers and operators, pymatgen
# symbols, settings and sites), written gzip-compressed, its small fixture and
# the setting and operator references (pymatgen), and a binary fixture.
magnetic_database() {
  local d=tools/magnetic_groups/tests/data/magnetic_groups
  "$py" scripts/magnetic_groups/make_magnetic_data.py "$d" && rm -f "$d/magnetic_data.txt" &&
    "$py" scripts/magnetic_groups/make_setting_reference.py "$d/magnetic_setting_reference.txt" &&
    "$py" scripts/magnetic_groups/make_operator_reference.py "$d/magnetic_operator_reference.txt" &&
    "$py" scripts/magnetic_groups/make_binary_fixture.py "$d/magnetic_small.txt" "$d/binary_group_1.bin" \
      tools/magnetic_groups/fuzz/corpus/magnetic_database/binary_one_group.bin
}
run magnetic_database
# spglib's operators of a sample of groups past the small fixture (over the
# database's spglib comparison written above).
run "$py" scripts/magnetic_groups/make_spglib_sample_operators.py tools/magnetic_groups/tests/data/magnetic_groups
# The annealer's local search: Nelder-Mead minima of its test functions (scipy).
run "$py" scripts/anneal/make_local_references.py
# The peak-profile functions: values, areas and Voigt profiles (scipy); the
# powder calculator's SrTiO3 structure factors and peaks (cctbx, gemmi,
# pymatgen).
run "$py" scripts/peak_profiles/make_profile_references.py
run "$py" scripts/powder_pattern/make_srtio3_references.py
# The plotting program's 2-D graph: its golden raster from the built tests
# (look at it before committing).
views_golden() {
  build plot_views_tests || return 1
  VIEWS_UPDATE_GOLDEN=1 "$(find "$build_dir" -type f -name plot_views_tests -perm -u+x | head -n 1)" \
    --gtest_filter='*Golden*' >/dev/null
}
run views_golden
# The 3-D viewer's scene: cells, sites and rotations (cctbx, gemmi, scipy),
# convex hulls (scipy) and bonds (pymatgen).
run "$py" scripts/viewer_scene/gen_scene_refs.py
run "$py" scripts/viewer_scene/gen_hull_refs.py
run "$py" scripts/viewer_scene/gen_bond_refs.py
# The database of irreducible representations: small tables of checked
# representations and malformed files (numpy), and the short symbols (gemmi).
run "$py" scripts/irrep_database/make_pir_fixtures.py
run "$py" scripts/irrep_database/make_symbol_reference.py
# The magnetic-CIF conversion: magnetic CIF files of 86 groups with their
# operators and orbit sizes (spglib's database, gemmi) and the example file.
run "$py" scripts/magnetic_cif/make_mcif_references.py
# Shubnikov groups of 35 symbols (pymatgen) and the field-induced groups of
# the magnetic block (cctbx).
run "$py" scripts/magnetic_cif/make_shubnikov_references.py
# The time-inversion signs of every type-1 and type-3 group in its standard
# setting (the magnetic database's symbols, gemmi's spelling, spglib).
run "$py" scripts/magnetic_cif/make_shubnikov_table_references.py
run "$py" scripts/magnetic_cif/make_field_induced_references.py
# The density-map program: the Fourier coefficients and maps of its tests
# (cctbx), and the files of one run of the built program read back by
# independent readers (struct, gemmi, vtk).
run "$py" scripts/densmap/make_densmap_maps.py
# Its maps of groups whose images leave the listed reflections, by explicit
# sums over the P 1 atoms and the whole sphere (gemmi, numpy).
run "$py" scripts/densmap/gen_expanded_maps.py
densmap_outputs_check() {
  build fourier || return 1
  "$py" scripts/densmap/check_densmap_outputs.py "$(find "$build_dir" -type f -name fourier -perm -u+x | head -n 1)"
}
run densmap_outputs_check

# The 3-D viewer's expanded P 1 lists (spglib), its magnetic sets (spglib's
# magnetic orbits) and the view orientations of the viewer file (scipy).
run "$py" scripts/viewer_scene/gen_spglib_refs.py
run "$py" scripts/viewer_scene/gen_magnetic_refs.py
run "$py" scripts/viewer_files/gen_view_refs.py
# Its expansions of nine structures before and after a save (gemmi).
run "$py" scripts/viewer_files/gen_expansion_refs.py
# The stacking calculation of laminex: the numpy recursion, cctbx, gemmi,
# scipy and spglib references of its tests.
run "$py" scripts/laminex/make_stacking_fixture.py
# gdensmap's display: the map, display grid, oblique layer, plane and the
# marching-cubes count and area (numpy, scipy, skimage).
run "$py" scripts/densmap_window/make_section_reference.py
# Thermant's shipped example: the observations simulated from the known
# structure (cctbx, numpy, scipy), then the files of one run of the built
# program read by gemmi, PyCifRW and pymatgen.
run "$py" scripts/anneal/make_thermant_recovery.py examples/thermant
thermant_readings() {
  build Thermant || return 1
  "$py" scripts/anneal/check_thermant_output.py "$(find "$build_dir" -type f -name Thermant -perm -u+x | head -n 1)" \
    examples/thermant examples/thermant/check_readings.txt
}
run thermant_readings
# The refinement program's CIF outputs read by gemmi, PyCifRW and cctbx.
cif_peer_readings() {
  build zt2k || return 1
  "$py" scripts/cif_outputs/read_cif_outputs.py "$build_dir"
}
run cif_peer_readings
# The console program's recovery job: Poisson counts (numpy, fixed seed) of the
# built program's own model at the true values, the control file of perturbed
# start values and the true values.
recovery_job() {
  build zt2k || return 1
  "$py" scripts/refine_recovery/gen_recovery_job.py "$(find "$build_dir" -type f -name zt2k -perm -u+x | head -n 1)"
}
run recovery_job
# The recovery jobs of the other kinds (time of flight, single crystal; numpy,
# gemmi) from the built program's model, and the joint job made of the
# recovery job's pattern twice.
recovery_kinds() {
  build zt2k || return 1
  "$py" scripts/refine_recovery/gen_recovery_kinds.py "$(find "$build_dir" -type f -name zt2k -perm -u+x | head -n 1)"
}
run recovery_kinds
run "$py" scripts/refine_recovery/gen_recovery_joint.py
# The recovery jobs of rigid groups and restraints (numpy), the derived
# quantities' job and the structure search's two sites (numpy, gemmi), from
# the built program's model.
recovery_more() {
  build zt2k || return 1
  local zt2k
  zt2k="$(find "$build_dir" -type f -name zt2k -perm -u+x | head -n 1)"
  "$py" scripts/refine_recovery/gen_recovery_rigid.py "$zt2k" && "$py" scripts/refine_recovery/gen_recovery_derived.py &&
    "$py" scripts/refine_recovery/gen_search_recovery.py "$zt2k" && "$py" scripts/refine_recovery/gen_recovery_fractions.py
}
run recovery_more
# The flat pattern of counts the golden job magnetic_phases reads (numpy).
run "$py" scripts/refine/make_magnetic_phases_data.py
# vellumar's x-space converters (numpy roots) and HKL marks (cctbx), and its
# spline export (scipy's CubicSpline with end-secant slopes).
run "$py" scripts/plot_program/make_converter_references.py
run "$py" scripts/plot_program/make_hklgen_references.py
# The marks of the reflection-generation tool in every x-space (gemmi).
run "$py" scripts/plot_shell/hklgen_xspace_reference.py
# The kit's level lines on even and uneven grids (python3-contourpy) and the
# generic view's sequential file of thirty patterns.
run "$py" scripts/plot_contour/gen_contourpy_refs.py
run "$py" scripts/plot_generic/gen_seq_thirty_patterns.py
run "$py" scripts/plot_files/make_spline_export.py
# siftona's twin laws: the type-3 matrix and the reciprocal-vector angles (numpy).
run "$py" scripts/reduce/twin_reference.py
# harvolin's numors, calibrations, packed .Z file (compress, 7z) and the
# references of its sums and volume cell (numpy, cctbx).
run "$py" scripts/retrieval/make_fixtures.py
# The editor's BMP pictures (ImageMagick).
run sh scripts/editor/make_bmp_fixtures.sh
# The editor's constraint dialogs: codewords composed in single precision (numpy).
run "$py" scripts/editor_constraints/codeword_table.py
# laminex end to end: Poisson bins and Bragg angles (scipy, cctbx), the fit
# job's observations from an independent numpy model, and a check of the
# stacked-crystal CIF of the built program with gemmi and PyCifRW.
run "$py" scripts/laminex/make_run_fixture.py
run "$py" scripts/laminex/make_fit_fixture.py
laminex_cif_check() {
  build laminex || return 1
  local exe here tmp rc=0
  exe="$(find "$build_dir" -type f -name laminex -perm -u+x | head -n 1)"
  here="$PWD"
  tmp="$(mktemp -d)"
  cp laminex/driver/tests/data/laminex_run/crystal.flts laminex/driver/tests/data/laminex_run/data.sfc "$tmp"/
  (cd "$tmp" && "$exe" crystal.flts </dev/null >/dev/null) || rc=1
  [ "$rc" -eq 0 ] && { "$py" "$here/scripts/laminex/check_flts_cif.py" "$tmp/crystal_flts.cif" || rc=1; }
  rm -rf "$tmp"
  return "$rc"
}
run laminex_cif_check
# Omnira's systematic absences (cctbx).
run "$py" scripts/visualiser/make_omnira_absences.py
# vellumar's detector window: a cross section through a test image (scipy).
run "$py" scripts/plot_detector/make_cross_section.py
# Its reciprocal-space maps: binning and hole filling against numpy's
# histogramdd, and the cross section and UB read-outs (scipy). The numpy peer
# of the mapping benchmark, scripts/plot_detector/vellumar_maps_peer.py, is
# timed by hand (its last figure: scripts/plot_detector/vellumar_maps_peer_time.txt).
run "$py" scripts/plot_detector/make_map_fixtures.py
# The whole reciprocal-space mapping of two scans from the written geometry (numpy).
run "$py" scripts/plot_detector/make_map_frames.py
run "$py" scripts/plot_detector/make_readout_fixtures.py
# vellumar's mouse tools: 2-theta of the spectral lines (cctbx) and the tube
# lines against xraylib (python3-xraylib).
run "$py" scripts/plot_mouse/two_theta_reference.py
run "$py" scripts/plot_mouse/tube_lines_reference.py
# vellumar's profile operations: the transforms, the 5-point kernel and the
# Fourier window (numpy, scipy).
run "$py" scripts/profile_operations/gen_kernel_refs.py
# vellumar's automatic search: scipy's find_peaks and CubicSpline, pymatgen's
# doublet wavelengths.
run "$py" scripts/profile_search/make_search_reference.py
# tesmo's symmetry dialog: the 230 standard symbols' Laue classes, centres
# and multiplicities (cctbx).
run "$py" scripts/editor_general/symmetry_table.py
# tesmo's importers: CIF sites, occupancies and betas (gemmi, cctbx) and the
# operator sets of instruction files (cctbx).
run "$py" scripts/editor_conversions/import_references.py
# vellumar's structure file for the pair-distribution program: cells, sites
# (gemmi) and operator counts (spglib).
run "$py" scripts/plot_shell/pdf_structure_reference.py
# vellumar's peak fits: synthetic patterns and scipy's least_squares fits,
# the width conversion (brentq, voigt_profile), and fityk's single peaks.
run "$py" scripts/peak_fit/make_peak_fit_references.py
run "$py" scripts/peak_fit/make_fityk_reference.py
# Not generators (named so the check above passes): the refinement outputs'
# golden check of CI, scripts/refine/check_outputs.sh; the kit's fill timing,
# scripts/platform/time_ui_fills.sh; the C++ source of the slot-name table's
# record, scripts/job/names_reference.cpp; the occupancy column the three
# pair-distribution generators share, scripts/pair_distribution/tvl_sites.py.

status=0
# Every file under scripts/<module>/ is a generator this script runs, the
# Fortran source of one or the printed record of one; a new generator must be
# added above.
unlisted=()
for f in scripts/*/*; do
  [ -f "$f" ] || continue
  case "$f" in *.f90) continue ;; esac
  grep -qF "$f" "$self" || unlisted+=("$f")
done
if ((${#unlisted[@]})); then
  echo "regenerate_fixtures: generators this script does not run (add them, in dependency order):" >&2
  printf '  %s\n' "${unlisted[@]}" >&2
  status=1
fi
if ((${#failed[@]})); then
  echo "regenerate_fixtures: these generators failed:" >&2
  printf '  %s\n' "${failed[@]}" >&2
  status=1
fi
untracked_after="$(git ls-files --others --exclude-standard -- "${out_dirs[@]}" | sort)"
new_files="$(comm -13 <(echo "$untracked_before") <(echo "$untracked_after"))"
if [ -n "$new_files" ]; then
  echo "regenerate_fixtures: generators wrote files that are not committed:" >&2
  echo "$new_files" >&2
  status=1
fi
if ! git diff --exit-code --stat -- "${outputs[@]}"; then
  echo "regenerate_fixtures: regenerated files differ from the committed ones (git diff -- <file> shows how)" >&2
  status=1
fi
if [ "$status" -eq 0 ]; then
  echo "regenerate_fixtures: every generator reproduces its committed output"
fi
exit "$status"
