#pragma once

#include <QString>

// Whether a file is a Linux executable image: it starts with the ELF magic
// 7F 45 4C 46. A file that cannot be opened or holds fewer than 4 bytes is not.
namespace ExecutableCheck {
bool isElf(const QString &path);
}
