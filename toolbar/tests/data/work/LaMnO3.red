fixture file of the tool-bar tests
