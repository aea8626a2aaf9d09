// Unix paths from the test scripts, as Windows paths on Wine's drive Z:,
// which maps the Unix root.
#ifndef VELSIFT_WINE_WINDOWS_PATH_H
#define VELSIFT_WINE_WINDOWS_PATH_H

#include <string>

inline std::string windowsPath(const char *path)
{
    std::string text = path;
    if (!text.empty() && text[0] == '/') text = "Z:" + text;
    for (char &c : text) {
        if (c == '/') c = '\\';
    }
    return text;
}

#endif
