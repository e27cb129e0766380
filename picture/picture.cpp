#include "picture/picture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string_view>

#include "picture/rgb_ppm.h"
#include "platform/dos/files.h"
#include "platform/dos/outfile.h"

namespace picture {

const PictureHandler* const picture_handlers[kPictureHandlerCount] = {
    &pic_handler, &pic25_handler, &rgbppm_handler, &fff0_handler, &x68pic_handler, &bmp_handler,
};

namespace {

constexpr size_t kFirstBytes = 32;

// Every PictureFile of the library, with the read buffer of its file where it has one.
struct OpenPicture : PictureFile {
  std::unique_ptr<char[]> read_buffer;
  // Write mode: the picture and a companion file, put in place by picture_close.
  dos::OutputFile output;
  dos::OutputFile companion;
};
constexpr size_t kMinReadBuffer = 4096;
constexpr size_t kMaxReadBuffer = size_t{1} << 20;

// A BMP file's rows are read bottom block first. Through a read buffer that holds the
// whole file (up to kMaxReadBuffer), that costs one read of the file instead of a seek
// and a read per block. The other formats are read front to back and keep the standard
// buffer. The default buffer stays when memory fails.
void buffer_whole_file(OpenPicture* picture, FILE* file) {
  struct stat st;
  if (fstat(fileno(file), &st) != 0 || st.st_size < 0) return;
  size_t size = kMinReadBuffer;
  while (size < static_cast<size_t>(st.st_size) && size < kMaxReadBuffer) size *= 2;
  picture->read_buffer.reset(new (std::nothrow) char[size]);
  if (picture->read_buffer && std::setvbuf(file, picture->read_buffer.get(), _IOFBF, size) != 0)
    picture->read_buffer.reset();
}

// The standard-sized buffer for the formats read front to back, given here so that the
// stream need not ask the system for the file's block size.
void give_read_buffer(OpenPicture* picture, FILE* file) {
  picture->read_buffer.reset(new (std::nothrow) char[kMinReadBuffer]);
  if (picture->read_buffer && std::setvbuf(file, picture->read_buffer.get(), _IOFBF, kMinReadBuffer) != 0)
    picture->read_buffer.reset();
}

// The file's first bytes, read beside the stream so that its buffer can still be chosen;
// zeros past the end of a shorter file.
void read_first_bytes(FILE* file, uint8_t* out, size_t n) {
  ssize_t got = pread(fileno(file), out, n, 0);
  (void)got;
}


// Case-insensitive compare of one handler word with the extension over at most their
// first three characters; an empty extension or word matches nothing.
bool extension_matches(std::string_view word, std::string_view extension) {
  if (word.empty() || extension.empty()) return false;
  return dos::iequals(word.substr(0, 3), extension.substr(0, 3));
}

// Why no handler takes a file, from what its name and first bytes say it is.
PictureFault not_taken(const char* name, const uint8_t* first_bytes) {
  if (has_extension(name, "rgb")) return {FaultKind::RgbSideFile};
  if (first_bytes[0] == 'P' && first_bytes[1] >= '1' && first_bytes[1] <= '7' && is_ppm_space(first_bytes[2]))
    return {first_bytes[1] == '6' ? FaultKind::PpmName : FaultKind::NetpbmKind, first_bytes[1] - '0'};
  if (std::memcmp(first_bytes, "image", 5) == 0) return {FaultKind::BadHeader};  // a PIC header
  return {FaultKind::UnknownFormat};
}

const PictureHandler* handler_for_extension(std::string_view extension) {
  for (const PictureHandler* h : picture_handlers) {
    std::string_view names(h->name, strnlen(h->name, sizeof h->name));
    while (!names.empty()) {
      size_t bar = names.find('|');
      if (extension_matches(names.substr(0, bar), extension)) return h;
      if (bar == std::string_view::npos) break;
      names.remove_prefix(bar + 1);
    }
  }
  return nullptr;
}

}  // namespace

PictureFile* picture_open(const char* name, PictureFault* why) {
  PictureFault ignored;
  PictureFault& fault = why ? *why : ignored;
  fault = {};
  auto* picture = new (std::nothrow) OpenPicture;
  if (!picture) {
    fault = {FaultKind::NoMemory};
    return nullptr;
  }
  FILE* file = dos::open_existing(name, "rb");
  if (!file) {
    delete picture;
    fault = {FaultKind::CannotOpen};
    return nullptr;
  }
  uint8_t first_bytes[kFirstBytes] = {};
  read_first_bytes(file, first_bytes, kFirstBytes);
  // The stream itself has not moved: it stands at the start of the file.
  if (first_bytes[0] == 'B' && first_bytes[1] == 'M') buffer_whole_file(picture, file);
  else give_read_buffer(picture, file);
  // The stream learns where it stands, so that telling the position costs no system call.
  if (std::fseek(file, 0, SEEK_SET) != 0) {
    std::fclose(file);
    delete picture;
    fault = {FaultKind::Unreadable};
    return nullptr;
  }
  picture->mode = 0;
  picture->name = name;

  bool taken = false;
  for (const PictureHandler* h : picture_handlers) {
    if (h->probe(picture, file, first_bytes)) {
      taken = true;
      break;
    }
  }
  if (!taken || !picture->handler || !picture->handler->open(picture, file, 0)) {
    if (!taken || !picture->handler) fault = not_taken(name, first_bytes);
    else fault = picture->fault.kind != FaultKind::None ? picture->fault : PictureFault{FaultKind::Unreadable};
    std::fclose(file);
    delete picture;
    return nullptr;
  }
  // Every handler checks its sizes; this keeps a slip in one from reaching a caller.
  if (!picture_size_ok(picture->width, picture->height)) {
    picture->handler->close(picture);
    delete picture;
    fault = {FaultKind::Size};
    return nullptr;
  }
  return picture;
}

PictureFile* picture_create(const char* name, int width, int height, int option, PictureFault* why) {
  PictureFault ignored;
  PictureFault& fault = why ? *why : ignored;
  fault = {};
  if (!picture_size_ok(width, height)) {
    fault = {FaultKind::Size};
    return nullptr;
  }
  auto* picture = new (std::nothrow) OpenPicture;
  if (!picture) {
    fault = {FaultKind::NoMemory};
    return nullptr;
  }
  picture->mode = 1;
  picture->width = static_cast<int16_t>(width);
  picture->height = static_cast<int16_t>(height);
  picture->name = name;
  std::string_view full(name);
  size_t dot = full.rfind('.');
  std::string_view extension = dot == std::string_view::npos ? std::string_view() : full.substr(dot + 1);

  errno = 0;
  FILE* file = picture->output.open(name) ? picture->output.take_stream() : nullptr;
  if (!file) {
    fault = {FaultKind::CannotCreate, errno};
    delete picture;
    return nullptr;
  }
  picture->handler = handler_for_extension(extension);
  if (!picture->handler || !picture->handler->open(picture, file, option)) {
    if (!picture->handler) fault = {FaultKind::NoWriter};
    else if (picture->fault.kind != FaultKind::None) fault = picture->fault;
    else fault = {FaultKind::CannotCreate, errno};
    std::fclose(file);
    delete picture;
    return nullptr;
  }
  return picture;
}

int picture_read_row(PictureFile* picture, uint32_t* row) {
  return picture->handler->read_row(picture, row);
}

int picture_write_row(PictureFile* picture, const uint32_t* row) {
  return picture->handler->write_row(picture, row);
}

FILE* picture_create_companion(PictureFile* picture, const char* name) {
  dos::OutputFile& companion = static_cast<OpenPicture*>(picture)->companion;
  return companion.open(name) ? companion.take_stream() : nullptr;
}

int picture_close(PictureFile* picture) {
  if (!picture) return 0;
  auto* open = static_cast<OpenPicture*>(picture);
  int result = picture->handler->close(picture);
  if (result && picture->mode == 1) {
    if (!open->output.commit()) result = 0;
    if (result && open->companion.is_open() && !open->companion.commit()) result = 0;
  }
  delete open;
  return result;
}

void picture_discard(PictureFile* picture) {
  if (!picture) return;
  picture->handler->close(picture);
  delete static_cast<OpenPicture*>(picture);  // its output files are dropped unfinished
}

}  // namespace picture
