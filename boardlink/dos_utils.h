// The DOS utilities the board link, the SCSI target, the CD emulation and the host
// tools share, over the platform's DOS services; and the trace of the -D option.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/dos/services.h"

namespace boardlink {

// Formatted print on the standard output while the link's trace flag is on. The
// format is a system text (encoded for output); the arguments pass raw.
void debug_printf(const char* format, ...) __attribute__((format(printf, 1, 2)));

// A directory search for the path finds a regular file: a folder, a FIFO or a device
// is no file the tools can read whole, so it counts as missing.
bool file_exists(std::string_view path);
// That file's size (0xFFFFFFFF for larger files); 0 when the search finds no regular file.
uint32_t file_size(std::string_view path);

// DOS memory of (bytes + 15) / 16 paragraphs (zeroed), or nullptr when refused or
// when the count is 0.
void* alloc_paragraphs(uint32_t bytes);
void free_paragraphs(void* block);

// DOS seek: the new position, or -1.
int64_t file_seek(int handle, int32_t offset, dos::SeekOrigin origin);

// DOS IOCTL, subfunction 2 receive or 3 send: the bytes moved, or -1 on an error.
int32_t device_ioctl(int handle, int subfunction, void* buffer, uint32_t count);

// The drive and directory of a program path, followed by name and extension.
std::string program_dir_path(std::string_view program_path, std::string_view name,
                             std::string_view extension);

// The default file of a board program or report: beside the program when it exists
// there, otherwise the bare name with the extension in the current directory.
std::string program_file_default(std::string_view program_path, std::string_view name,
                                 std::string_view extension);

// Waits for n changes of the time-of-day seconds value (a busy wait); a stop signal
// ends the program (check_stop_signal).
void wait_seconds(uint16_t n);

}  // namespace boardlink
