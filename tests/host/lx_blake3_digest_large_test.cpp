// ctest-labels: slow bigmem
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "host/lx_blake3_digest.h"
#include "tests/support/b3sum.h"

namespace {

// A matrix past 4 GiB: chunk counters and byte offsets must not wrap at 32 bits.
TEST(KeyedMatrixDigestLarge, OffsetsPastFourGiB) {
  const size_t len = (size_t{1} << 32) + 3 * 1024 + 100;  // partial last chunk as well
  const size_t padded = (len + 1023) / 1024 * 1024;
  const size_t marks[] = {3, (size_t{1} << 32) + 5, len - 1};
  void* map = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE,
                   -1, 0);
  ASSERT_NE(map, MAP_FAILED);
  auto* bytes = static_cast<uint8_t*>(map);
  for (size_t at : marks) bytes[at] = 0x5A;

  // The same content as a sparse file, hashed by b3sum.
  const std::string path = std::string(LX_BUILD_DIR) + "/digest_large_test.bin";
  const int fd = open(path.c_str(), O_CREAT | O_TRUNC | O_WRONLY, 0600);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(ftruncate(fd, static_cast<off_t>(padded)), 0);
  const uint8_t mark = 0x5A;
  for (size_t at : marks) ASSERT_EQ(pwrite(fd, &mark, 1, static_cast<off_t>(at)), 1);
  close(fd);
  const uint8_t key[32] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
  const std::string key_path = lx_test::write_temp(key, 32);
  std::string expect;
  if (FILE* p = popen(("b3sum --no-names --keyed " + path + " < " + key_path).c_str(), "r")) {
    char buf[128];
    while (fgets(buf, sizeof buf, p)) expect += buf;
    pclose(p);
  }
  unlink(path.c_str());
  unlink(key_path.c_str());
  while (!expect.empty() && expect.back() == '\n') expect.pop_back();
  ASSERT_EQ(expect.size(), 64u);

  uint8_t out[32];
  ASSERT_EQ(pearl_keyed_matrix_digest_chunks_mt(bytes, len, padded, key, out, 0), 0);
  EXPECT_EQ(lx_test::to_hex(out, 32), expect);
  munmap(map, padded);
}

}  // namespace
