// Fuzz target: the index page reader and every walk over an arbitrary file image.
//
// The input is taken as a whole .NTX file. Each run decodes the first pages directly, then
// opens the image as an index and walks it both ways, seeks, checks it, and changes it.
// Anything but a Fault (a crash, a sanitizer report, a hang) is a finding.
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "fault.h"
#include "ntx_index.h"
#include "ntx_layout.h"

namespace {

int image_fd() {
  static const int fd = memfd_create("ntx-fuzz", 0);
  return fd;
}

void read_pages(const std::uint8_t* data, std::size_t size) {
  if (size < 2 * qv::ntx::kPageSize) return;
  const qv::ntx::Shape shape{static_cast<std::uint16_t>(1 + data[0] % 64),
                             static_cast<std::uint16_t>(9 + data[0] % 64 + data[1] % 4),
                             static_cast<std::uint16_t>(1 + data[2] % 60)};
  if (!qv::ntx::shape_fits(shape.item_size, shape.max_items)) return;
  try {
    const qv::ntx::Node node = qv::ntx::decode_page(data + qv::ntx::kPageSize, 1024, shape, "fuzz");
    unsigned char page[qv::ntx::kPageSize];
    qv::ntx::encode_page(node, shape, page);
    qv::ntx::decode_page(page, 1024, shape, "fuzz");  // what was written must read back
  } catch (const qv::Fault&) {}
}

void use_index(const std::string& path) {
  qv::NtxIndex index(path, qv::NtxUse::Exclusive);
  int steps = 0;
  for (bool ok = index.first(); ok && steps < 100000; ok = index.next()) ++steps;
  for (bool ok = index.last(); ok && steps < 200000; ok = index.prev()) ++steps;
  index.seek("A", true);
  index.seek("", false);
  index.check();
  for (std::uint32_t r = 1; r <= 40; ++r)
    index.insert(std::string(1, static_cast<char>('A' + r % 7)), r);
  for (std::uint32_t r = 1; r <= 40; r += 2)
    index.erase(std::string(1, static_cast<char>('A' + r % 7)), r);
  index.check();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  read_pages(data, size);
  const int fd = image_fd();
  if (fd < 0 || ftruncate(fd, 0) != 0) return 0;
  if (size && pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) return 0;
  try {
    use_index("/proc/self/fd/" + std::to_string(fd));
  } catch (const qv::Fault&) {}
  return 0;
}
