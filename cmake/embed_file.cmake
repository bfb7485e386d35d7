# Writes a C++ source that holds the bytes of a file, so the program carries
# the file without reading it at run time. Run as a build step:
#
#   cmake -DINPUT=<file> -DOUTPUT=<source.cpp> -DFUNCTION=<name> -DHEADER=<include>
#         -P embed_file.cmake
#
# The source defines `std::span<const unsigned char> nv::FUNCTION()` (declared
# in HEADER) over the bytes of INPUT.
foreach(var INPUT OUTPUT FUNCTION HEADER)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "embed_file.cmake needs -D${var}=...")
  endif()
endforeach()

file(READ "${INPUT}" hex HEX)
string(LENGTH "${hex}" hex_length)
if(hex_length EQUAL 0)
  message(FATAL_ERROR "embed_file.cmake: ${INPUT} is empty")
endif()
# Sixteen bytes a line, each as 0xNN.
string(REPEAT "[0-9a-f]" 32 line_pattern)
string(REGEX REPLACE "(${line_pattern})" "\\1\n" hex "${hex}")
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
string(REGEX REPLACE "\n$" "" bytes "${bytes}")
string(REPLACE "\n" "\n    " bytes "${bytes}")

get_filename_component(input_name "${INPUT}" NAME)
file(WRITE "${OUTPUT}.tmp"
"// Made at build time from ${input_name} by cmake/embed_file.cmake; edit the file, not this.
#include \"${HEADER}\"

namespace nv {
namespace {

alignas(16) constexpr unsigned char kBytes[] = {
    ${bytes}
};

}  // namespace

std::span<const unsigned char> ${FUNCTION}() { return {kBytes, sizeof kBytes}; }

}  // namespace nv
")
# Only a changed source is replaced, so an unchanged file rebuilds nothing.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
