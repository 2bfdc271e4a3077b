// The archive library (with its compression and XML libraries), opened when the first archive
// is read.
#include <archive.h>
#include <archive_entry.h>

#include "platform/deferred/deferred_library.h"

namespace {
constinit vellumar::platform::DeferredLibrary libarchive("libarchive.so.13");
}  // namespace

VELLUMAR_DEFERRED(libarchive, nullptr, struct archive*, archive_read_new, (), ())
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_free, (struct archive * a), (a))
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_support_format_zip,
                  (struct archive * a), (a))
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_support_format_tar,
                  (struct archive * a), (a))
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_support_filter_gzip,
                  (struct archive * a), (a))
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_open_filename,
                  (struct archive * a, const char* name, size_t block), (a, name, block))
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_next_header,
                  (struct archive * a, struct archive_entry** e), (a, e))
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_data_block,
                  (struct archive * a, const void** buf, size_t* size, la_int64_t* offset),
                  (a, buf, size, offset))
VELLUMAR_DEFERRED(libarchive, libarchive.unavailable_text(), const char*, archive_error_string,
                  (struct archive * a), (a))
VELLUMAR_DEFERRED(libarchive, 0, __LA_MODE_T, archive_entry_filetype, (struct archive_entry * e), (e))
VELLUMAR_DEFERRED(libarchive, nullptr, const char*, archive_entry_pathname, (struct archive_entry * e),
                  (e))
VELLUMAR_DEFERRED(libarchive, nullptr, const char*, archive_entry_pathname_utf8,
                  (struct archive_entry * e), (e))
VELLUMAR_DEFERRED(libarchive, nullptr, const char*, archive_entry_hardlink, (struct archive_entry * e),
                  (e))
VELLUMAR_DEFERRED(libarchive, nullptr, const char*, archive_entry_symlink, (struct archive_entry * e),
                  (e))
VELLUMAR_DEFERRED(libarchive, ARCHIVE_FATAL, int, archive_read_set_format_option,
                  (struct archive * a, const char* format, const char* option, const char* value),
                  (a, format, option, value))
VELLUMAR_DEFERRED(libarchive, 0, __LA_MODE_T, archive_entry_perm, (struct archive_entry * e), (e))
