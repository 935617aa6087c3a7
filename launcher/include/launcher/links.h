// What the menu may hand to the desktop to open: web addresses (http:// and
// https:// without control characters) and files that lie inside
// the app's own folder.  Anything else is not opened.
#pragma once
#include <string_view>

bool isopenableaddress(std::string_view url);
// path must be the folder (ending in a backslash) followed by a relative
// name without ".." components.
bool isinsidefolder(std::string_view path, std::string_view folder);
// Opens an address that isopenableaddress accepts; 1 when it was handed on.
int openaddress(std::string_view url);
// Whether path reaches a regular file whose real path (links followed) lies
// inside the real path of folder.
bool isrealfileinside(std::string_view path, std::string_view folder);
// Opens a file of the app folder that isinsidefolder and isrealfileinside
// accept.
int openappfile(std::string_view path, std::string_view folder);
