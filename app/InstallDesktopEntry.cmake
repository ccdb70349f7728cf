# Run by `cmake --install`: links bin/paneprobe to the installed bundle's
# executable and writes the desktop entry, whose Exec names the prefix chosen
# at install time (which may differ from the one configured).
# Expects PANEPROBE_ENTRY_TEMPLATE, PANEPROBE_ENTRY_OUTPUT and the install
# folders PANEPROBE_BINDIR, PANEPROBE_DATADIR and PANEPROBE_BUNDLEDIR (the
# bundle's folder), each relative to the prefix or absolute.

# A folder as GNUInstallDirs' FULL variables give it, but in the prefix of
# this install: an absolute one (as distributions may pass) stays as it is.
function(paneprobe_full_folder variable folder)
  if(IS_ABSOLUTE "${folder}")
    set(${variable} "${folder}" PARENT_SCOPE)
  else()
    set(${variable} "${CMAKE_INSTALL_PREFIX}/${folder}" PARENT_SCOPE)
  endif()
endfunction()
paneprobe_full_folder(bindir "${PANEPROBE_BINDIR}")
paneprobe_full_folder(datadir "${PANEPROBE_DATADIR}")
paneprobe_full_folder(bundledir "${PANEPROBE_BUNDLEDIR}")

# Relative, so that the installed tree can move as a whole (DESTDIR staging).
file(RELATIVE_PATH target "${bindir}" "${bundledir}/Contents/MacOS/Paneprobe")
set(link "$ENV{DESTDIR}${bindir}/paneprobe")
file(MAKE_DIRECTORY "$ENV{DESTDIR}${bindir}")
file(REMOVE "${link}")
message(STATUS "Installing: ${link}")
file(CREATE_LINK "${target}" "${link}" SYMBOLIC)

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
file(INSTALL "${PANEPROBE_ENTRY_OUTPUT}" DESTINATION "${datadir}/applications")
