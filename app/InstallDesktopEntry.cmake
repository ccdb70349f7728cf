# Run by `cmake --install`: links bin/paneprobe to the installed bundle's
# executable and writes the desktop entry, whose Exec names the prefix chosen
# at install time (which may differ from the one configured).
# Expects PANEPROBE_ENTRY_TEMPLATE, PANEPROBE_ENTRY_OUTPUT, PANEPROBE_BINDIR,
# PANEPROBE_DATADIR and PANEPROBE_LINK_TARGET (relative to the bin folder).

set(bindir "${CMAKE_INSTALL_PREFIX}/${PANEPROBE_BINDIR}")
set(link "$ENV{DESTDIR}${bindir}/paneprobe")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${bindir}")
file(REMOVE "${link}")
message(STATUS "Installing: ${link}")
file(CREATE_LINK "${PANEPROBE_LINK_TARGET}" "${link}" SYMBOLIC)

# The program as one Exec argument: quoted when it holds a reserved
# character, with " ` $ \ escaped inside the quotes; "%" is doubled.
set(program "${bindir}/paneprobe")
string(REPLACE "%" "%%" exec "${program}")
if(program MATCHES "[ \t\n\"'\\\\><~|&;$*?#()`]")
  string(REPLACE "\\" "\\\\" exec "${exec}")
  string(REPLACE "\"" "\\\"" exec "${exec}")
  string(REPLACE "`" "\\`" exec "${exec}")
  string(REPLACE "$" "\\$" exec "${exec}")
  set(exec "\"${exec}\"")
endif()
# A backslash is escaped once more as a string value.
string(REPLACE "\\" "\\\\" PANEPROBE_EXEC "${exec}")
configure_file("${PANEPROBE_ENTRY_TEMPLATE}" "${PANEPROBE_ENTRY_OUTPUT}" @ONLY)
file(INSTALL "${PANEPROBE_ENTRY_OUTPUT}" DESTINATION "${CMAKE_INSTALL_PREFIX}/${PANEPROBE_DATADIR}/applications")
