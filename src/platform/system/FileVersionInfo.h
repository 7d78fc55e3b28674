#pragma once

#include <QString>

// The version strings a file carries about itself. Our executables carry
// them in an ELF section (cmake/HalcyteVersionInfo.cmake); telephony
// provider plugins carry them in their Qt plugin metadata.
struct FileVersionStrings
{
    QString description;     // "FileDescription"
    QString internalName;    // "InternalName"
    QString productVersion;  // "ProductVersion"

    bool isEmpty() const { return description.isEmpty() && internalName.isEmpty() && productVersion.isEmpty(); }
};

// Reads the version strings of the file at filePath. Answers empty strings
// for a file that carries none, is not an ELF file or cannot be read; it
// never fails.
FileVersionStrings ReadFileVersionStrings(const QString &filePath);
