// The DOS file services: file existence and dates. Arguments are passed by
// reference and are 16-bit integers; truth values are -1 and 0. File names
// are DOS names and end at their first NUL.
#pragma once

#include <string>

#include "platform/machine.h"

namespace tav {

// -1 when the name is a regular file (or a link to one) that opens for
// reading, else 0: FIFOs, devices and directories are never files here.
void FileExists(const std::string& name, Int16& result);
// The file's date (local time, year 1980..2107); month -1 when it does not
// open, with day and year left as they were.
void GetFileDate(const std::string& name, Int16& month, Int16& day, Int16& year);
// Sets the date and time of an existing, writable file; month -1 when it does
// not open for writing (a file without write permission counts as read-only).
// A year below 1980 counts from 1900 (93 is 1993); seconds are stored in steps of 2.
void SetFileDateTime(const std::string& name, Int16& month, const Int16& day, const Int16& year,
                     const Int16& hour, const Int16& minute, const Int16& second);
// The same for the file open as `fd`: whatever its name stands for by now.
void SetFileDateTimeOf(int fd, Int16& month, const Int16& day, const Int16& year, const Int16& hour,
                       const Int16& minute, const Int16& second);
// For a tagline file that FileExists did not find: returns when it is not
// there (no such file or directory, a name too long to be one, or not a
// regular file); any other
// reason it does not open for reading (no free handle, permission denied,
// a device error) throws DosError with that reason.
void CheckFileAbsent(const std::string& name);

}  // namespace tav
