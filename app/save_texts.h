// Texts of the Save command: the save dialog, the log lines and the closing messages of a save run.
#pragma once

inline constexpr const char16_t* kSaveFilterText = u"SQLite Database (*.sqlite)";
inline constexpr const char16_t* kSaveFilterPattern = u"*.sqlite";
inline constexpr const char16_t* kSaveExtension = u"sqlite";

inline constexpr const char16_t* kTextSaveInvalidPath = u"Please select valid path to save recovered database.";
// Log line at the start of a run, followed by the path.
inline constexpr const char16_t* kTextSavingInto = u"Saving recovered data into ";
// Table progress in the caption bar: "Saving table %d of %d".
inline constexpr const char* kTextSavingTableOf = "Saving table %d of %d";

// The end of a run. "%s" is the path of the database file.
inline constexpr const char16_t* kTextSaveCompleted = u"Saving process completed.";
inline constexpr const char* kTextSavedAs = "Recovered database saved as \"%s\".";
inline constexpr const char* kTextSaveIncomplete =
    "Saving process completed, but some data could not be written: %s. The recovered database is \"%s\".";
inline constexpr const char* kTextSaveStopped =
    "Saving process stopped. The database \"%s\" holds what was written before the stop.";
inline constexpr const char* kTextSaveNotCreated =
    "The recovered database could not be created at \"%s\". Please select another folder or file name.";
inline constexpr const char* kTextSaveError = "Saving process ended by an error: %s.";
inline constexpr const char* kTextSaveErrorFile = " The database \"%s\" holds what was written before the error.";
