#pragma once
// Compressed files for the listing and extraction tests, made by the tests:
// tar, tar.gz and 7z through libarchive's writer, zip and gz through Python's
// zipfile and gzip (their DOS times and stored names are what real tools
// write), 7z with encrypted headers through the 7z program, and RAR files byte
// by byte (rar_bytes.h).

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace nv::testing {

inline void write_bytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) std::abort();
}

inline std::string read_bytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs a Python 3 program with arguments (each quoted); true when it ended with 0.
inline bool run_python(const std::string& dir, const std::string& code, const std::vector<std::string>& args = {}) {
  const std::string script = dir + "/fixture.py";
  write_bytes(script, code);
  std::string cmd = "python3 '" + script + "'";
  for (const auto& a : args) cmd += " '" + a + "'";
  return std::system(cmd.c_str()) == 0;
}

// Runs a shell command quietly; true when it ended with 0.
inline bool run_quiet(const std::string& cmd) { return std::system((cmd + " >/dev/null 2>&1").c_str()) == 0; }

struct FixtureEntry {
  std::string path;
  std::string data;
  bool folder = false;
  std::optional<std::int64_t> mtime = 1700000000;
  int type = AE_IFREG;    // for special entries (AE_IFIFO, AE_IFLNK...)
  std::string link = {};  // symbolic link target
};

// Writes a tar (pax or GNU), tar.gz, 7z or zip with libarchive.
enum class WriteAs { Tar, GnuTar, TarGz, SevenZip, Zip };

inline void write_with_library(const std::string& path, WriteAs as, const std::vector<FixtureEntry>& entries) {
  archive* a = archive_write_new();
  switch (as) {
    case WriteAs::Tar: archive_write_set_format_pax_restricted(a); break;
    case WriteAs::GnuTar: archive_write_set_format_gnutar(a); break;
    case WriteAs::TarGz:
      archive_write_set_format_pax_restricted(a);
      archive_write_add_filter_gzip(a);
      break;
    case WriteAs::SevenZip: archive_write_set_format_7zip(a); break;
    case WriteAs::Zip: archive_write_set_format_zip(a); break;
  }
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) std::abort();
  archive_entry* e = archive_entry_new();
  for (const auto& f : entries) {
    archive_entry_clear(e);
    archive_entry_set_pathname(e, f.path.c_str());
    if (f.folder) {
      archive_entry_set_filetype(e, AE_IFDIR);
      archive_entry_set_perm(e, 0755);
    } else {
      archive_entry_set_filetype(e, static_cast<unsigned>(f.type));
      archive_entry_set_perm(e, 0644);
      if (f.type == AE_IFREG) archive_entry_set_size(e, static_cast<la_int64_t>(f.data.size()));
      if (f.type == AE_IFLNK) archive_entry_set_symlink(e, f.link.c_str());
    }
    if (f.mtime) archive_entry_set_mtime(e, *f.mtime, 0);
    if (archive_write_header(a, e) != ARCHIVE_OK) std::abort();
    if (!f.folder && f.type == AE_IFREG && !f.data.empty())
      archive_write_data(a, f.data.data(), f.data.size());
  }
  archive_entry_free(e);
  if (archive_write_close(a) != ARCHIVE_OK) std::abort();
  archive_write_free(a);
}

// A zip written by Python's zipfile. Each entry: name, data (a name ending "/"
// is a folder), DOS time as (Y, M, D, h, m, s); `method` "stored", "deflated",
// "bzip2" or "lzma".
struct ZipFixtureEntry {
  std::string name;
  std::string data;
  int year = 2021, month = 6, day = 15, hour = 10, minute = 30, second = 20;
};

inline void write_zip(const std::string& dir, const std::string& path, const std::vector<ZipFixtureEntry>& entries,
                      const std::string& method = "deflated") {
  std::string spec = dir + "/zip-entries.txt";
  {
    std::ofstream out(spec, std::ios::binary);
    for (const auto& e : entries) {
      out << e.name.size() << ' ' << e.data.size() << ' ' << e.year << ' ' << e.month << ' ' << e.day << ' ' << e.hour
          << ' ' << e.minute << ' ' << e.second << '\n'
          << e.name << e.data;
    }
  }
  const char* code = R"PY(
import sys, zipfile
methods = {"stored": zipfile.ZIP_STORED, "deflated": zipfile.ZIP_DEFLATED,
           "bzip2": zipfile.ZIP_BZIP2, "lzma": zipfile.ZIP_LZMA}
spec, out, method = sys.argv[1], sys.argv[2], methods[sys.argv[3]]
with open(spec, "rb") as f, zipfile.ZipFile(out, "w", method) as z:
    while True:
        line = f.readline()
        if not line:
            break
        nlen, dlen, y, mo, d, h, mi, s = map(int, line.split())
        name = f.read(nlen).decode("utf-8", "surrogateescape")
        data = f.read(dlen)
        info = zipfile.ZipInfo(name, (y, mo, d, h, mi, s))
        info.compress_type = method
        z.writestr(info, data)
)PY";
  if (!run_python(dir, code, {spec, path, method})) std::abort();
}

// A tar.gz of a member "zeros.bin" of `zero_bytes` zeros followed by
// "after.txt" ("hello"), written with Python's tarfile and gzip in moments
// whatever the size: the zeros are one compressed 16 MiB gzip member repeated
// (a gzip stream may be many members one after another), so 200 GiB of zeros
// take about 200 MB.
inline bool write_tar_gz_of_zeros(const std::string& dir, const std::string& path, std::uint64_t zero_bytes) {
  const char* code = R"PY(
import gzip, sys, tarfile
out, size = sys.argv[1], int(sys.argv[2])
chunk = 16 << 20
def header(name, n):
    t = tarfile.TarInfo(name)
    t.size = n
    t.mtime = 1700000000
    return t.tobuf(format=tarfile.GNU_FORMAT)
with open(out, "wb") as f:
    f.write(gzip.compress(header("zeros.bin", size)))
    whole, rest = divmod(size, chunk)
    zeros = gzip.compress(b"\0" * chunk, 1)
    for _ in range(whole):
        f.write(zeros)
    tail = b"\0" * rest + b"\0" * ((-size) % 512)
    tail += header("after.txt", 5) + b"hello" + b"\0" * 507 + b"\0" * 1024
    f.write(gzip.compress(tail))
)PY";
  return run_python(dir, code, {path, std::to_string(zero_bytes)});
}

// A tar (Python's tarfile, GNU form) whose member `name` declares
// `declared` bytes but holds only 1 MiB of "z" before the file ends.
inline bool write_tar_declaring(const std::string& dir, const std::string& path, const std::string& name,
                                std::uint64_t declared) {
  const char* code = R"PY(
import sys, tarfile
out, name, size = sys.argv[1], sys.argv[2], int(sys.argv[3])
t = tarfile.TarInfo(name)
t.size = size
with open(out, "wb") as f:
    f.write(t.tobuf(format=tarfile.GNU_FORMAT))
    f.write(b"z" * (1 << 20))
)PY";
  return run_python(dir, code, {path, name, std::to_string(declared)});
}

// Sets the encrypted flag (bit 0) of every entry of a zip, in the central
// directory and the local headers; the data stays as it was.
inline void mark_zip_encrypted(const std::string& path) {
  std::string b = read_bytes(path);
  for (std::size_t i = 0; i + 8 < b.size(); ++i) {
    if (b.compare(i, 4, "PK\x01\x02") == 0) b[i + 8] = static_cast<char>(b[i + 8] | 1);
    if (b.compare(i, 4, "PK\x03\x04") == 0) b[i + 6] = static_cast<char>(b[i + 6] | 1);
  }
  write_bytes(path, b);
}

// A zip of empty stored members written byte by byte, with the zip64 end
// records once there are more than 65,535 members (as zip tools write it).
inline void write_empty_zip(const std::string& path, std::size_t count, const std::string& prefix = "m") {
  auto le = [](std::string& out, std::uint64_t v, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
  };
  std::string locals, central;
  for (std::size_t i = 0; i < count; ++i) {
    const std::string name = prefix + std::to_string(i);
    const std::uint64_t offset = locals.size();
    locals += "PK\x03\x04";
    le(locals, 20, 2), le(locals, 0, 2), le(locals, 0, 2), le(locals, 0, 2), le(locals, 0x5321, 2);
    le(locals, 0, 4), le(locals, 0, 4), le(locals, 0, 4), le(locals, name.size(), 2), le(locals, 0, 2);
    locals += name;
    central += "PK\x01\x02";
    le(central, 20, 2), le(central, 20, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2);
    le(central, 0x5321, 2), le(central, 0, 4), le(central, 0, 4), le(central, 0, 4);
    le(central, name.size(), 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2), le(central, 0, 2);
    le(central, 0, 4), le(central, offset, 4);
    central += name;
  }
  std::string out = locals + central;
  const bool zip64 = count > 0xFFFF;
  if (zip64) {
    const std::uint64_t record_at = out.size();
    out += "PK\x06\x06";
    le(out, 44, 8), le(out, 45, 2), le(out, 45, 2), le(out, 0, 4), le(out, 0, 4);
    le(out, count, 8), le(out, count, 8), le(out, central.size(), 8), le(out, locals.size(), 8);
    out += "PK\x06\x07";
    le(out, 0, 4), le(out, record_at, 8), le(out, 1, 4);
  }
  out += "PK\x05\x06";
  le(out, 0, 2), le(out, 0, 2);
  le(out, zip64 ? 0xFFFF : count, 2), le(out, zip64 ? 0xFFFF : count, 2);
  le(out, central.size(), 4), le(out, zip64 ? 0xFFFFFFFF : locals.size(), 4), le(out, 0, 2);
  write_bytes(path, out);
}

}  // namespace nv::testing
