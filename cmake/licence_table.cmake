# Writes the C++ source of the licence table the About window shows: the
# open-source components this program is built from, each with the version of
# the Debian package the build used and the licence its project declares (an
# SPDX expression), as a Markdown table. Run as a build step:
#
#   cmake -DCOMPONENTS=<licence_components.tsv> -DPACKAGES=<scripts/packages.txt>
#         -DOUTPUT=<source.cpp> -P licence_table.cmake
#
# COMPONENTS holds one component a line: its Debian package, its name and its
# SPDX expression, separated by tabs ("#" starts a comment line). Every
# package must be one that scripts/packages.txt installs, so the table cannot
# name what the build does not use; the version is asked of dpkg-query, so the
# table shows what this build was really made from.
cmake_minimum_required(VERSION 3.25)

foreach(var COMPONENTS PACKAGES OUTPUT)
  if(NOT DEFINED ${var})
    message(FATAL_ERROR "licence_table.cmake needs -D${var}=...")
  endif()
endforeach()

file(STRINGS "${PACKAGES}" package_lines)
set(packages "")
foreach(line IN LISTS package_lines)
  string(STRIP "${line}" line)
  if(line STREQUAL "" OR line MATCHES "^#")
    continue()
  endif()
  list(APPEND packages "${line}")
endforeach()

set(table "# Open-source licences\n\n")
string(APPEND table "The program is built from these open-source components, in the versions of the Debian packages it was built against.\n\n")
string(APPEND table "| Component | Version | SPDX |\n| --- | --- | --- |\n")
file(STRINGS "${COMPONENTS}" rows)
foreach(row IN LISTS rows)
  if(row STREQUAL "" OR row MATCHES "^#")
    continue()
  endif()
  string(REPLACE "\t" ";" fields "${row}")
  list(LENGTH fields count)
  if(NOT count EQUAL 3)
    message(FATAL_ERROR "${COMPONENTS}: not package, name and licence: ${row}")
  endif()
  list(GET fields 0 package)
  list(GET fields 1 name)
  list(GET fields 2 spdx)
  if(NOT package IN_LIST packages)
    message(FATAL_ERROR "${COMPONENTS}: ${package} (${name}) is not in ${PACKAGES}")
  endif()
  execute_process(COMMAND dpkg-query -W "-f=\${Version}" "${package}"
                  OUTPUT_VARIABLE version RESULT_VARIABLE failed ERROR_QUIET OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(failed OR version STREQUAL "")
    message(FATAL_ERROR "licence_table.cmake: dpkg-query knows no version of ${package} (${name})")
  endif()
  string(APPEND table "| ${name} | ${version} | ${spdx} |\n")
endforeach()

file(WRITE "${OUTPUT}.tmp"
"// Made at build time from licence_components.tsv by cmake/licence_table.cmake; edit those, not this.
#include \"ui/window/licence_table.h\"

namespace nv {

std::string_view licence_table_text() {
  return R\"nvlicences(${table})nvlicences\";
}

}  // namespace nv
")
# Only a changed table touches the source, so nothing else is rebuilt.
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
