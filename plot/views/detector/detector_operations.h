// Operations of the detector window that its commands do not call: each
// repeats, as an operation of its own, steps the live window performs
// inline (the omega-scan view, the title screen, loading a numor range, the
// tool states, the year list, the graphics set-up, a view record).
#ifndef PLOT_VIEWS_DETECTOR_DETECTOR_OPERATIONS_H
#define PLOT_VIEWS_DETECTOR_DETECTOR_OPERATIONS_H

namespace plot::views::detector {

void Show_Omega_Scan_View();
void Draw_Detector_Title_Screen();
// Reads the numors of fields 1582..1583 that the directory listing holds
// into SXTAL_Numors; powder numors (instrument "KP3") with the powder
// reader, kept in Powder_Numors and shown as frame records.
void Load_Numor_Range();
// The window's record of its tools' check marks (the kit has no query).
bool Detector_Tool_Checked(int command) noexcept;
void Set_Detector_Tool_Check(int command, bool on);
void Read_Detector_Tool_States();
void Reset_Detector_Tool_States();
void Fill_Year_List();
void Reset_Detector_Graphics();
void Reset_View_Record(int n);

void Reset_Detector_Operations();

}  // namespace plot::views::detector

#endif
