#include "platform/utf8_names.h"

namespace vellumar::platform {

// The archive library of the Windows build takes the "C" locale the program runs in for UTF-8
// (its patch in cmake/win32/patches), as the program's own multibyte conversion does: there is
// nothing to switch.
struct Utf8NamesOnThisThread::State {};

Utf8NamesOnThisThread::Utf8NamesOnThisThread() = default;
Utf8NamesOnThisThread::~Utf8NamesOnThisThread() = default;

}  // namespace vellumar::platform
