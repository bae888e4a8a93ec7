# Lays out one help file, a folder of pages, from the pages both help files share. The
# pages of the two help files differ only in where they say the commands are: on the
# classic host's toolbar or on the Ribbon's tab. A page names those places with
# placeholders (@COMMAND_BAR@ ...), filled here for the host the help file serves.
#
# Usage: cmake -DPAGES=<shared pages folder> -DHELP_FILE=<help file folder to write>
#              -DHOST=toolbar|ribbon -P lay_out_help.cmake
# The help file's folder is written anew, so a page removed from the sources goes too.

if(HOST STREQUAL "toolbar")
  set(COMMAND_BAR "of the Velmora Accounts toolbar")
  set(NEW_BOOK_COMMAND "in the <b>Velmora</b> menu of the toolbar")
  set(COMMANDS_TOUR
      "The commands are on the <b>Velmora Accounts</b> toolbar: the <b>Velmora</b> menu (new book, help, About), the <b>Book</b> menu (commands for the whole book) and the sheet menu, which carries the name of the active sheet and holds its commands, followed by buttons for a new book, loading a bank statement and help.")
  set(HIDE_TOOLBAR
      "You can hide the toolbar with <b>Hide Toolbar</b> in its <b>Velmora</b> menu; it stays hidden until you show it again from the host's list of toolbars.")
elseif(HOST STREQUAL "ribbon")
  set(COMMAND_BAR "on the Velmora Accounts tab")
  set(NEW_BOOK_COMMAND "on the Velmora Accounts tab")
  set(COMMANDS_TOUR
      "The commands are on the <b>Velmora Accounts</b> tab of the Ribbon: <b>New Accounts Book</b>, the <b>Book</b> menu (commands for the whole book), the sheet menu, which carries the name and picture of the active sheet and holds its commands, and the <b>Help</b> and <b>About</b> buttons.")
  # The Ribbon tab cannot be hidden, so its help says nothing about hiding it.
  set(HIDE_TOOLBAR "")
else()
  message(FATAL_ERROR "lay_out_help.cmake: HOST is \"${HOST}\", not toolbar or ribbon")
endif()

if(NOT IS_DIRECTORY "${PAGES}" OR "${HELP_FILE}" STREQUAL "")
  message(FATAL_ERROR "lay_out_help.cmake: give -DPAGES=<folder> and -DHELP_FILE=<folder>")
endif()

get_filename_component(PAGES "${PAGES}" ABSOLUTE)
file(REMOVE_RECURSE "${HELP_FILE}")
file(MAKE_DIRECTORY "${HELP_FILE}")
file(GLOB pages RELATIVE "${PAGES}" "${PAGES}/*")
foreach(page IN LISTS pages)
  file(READ "${PAGES}/${page}" content)
  # An unknown placeholder would silently become an empty text.
  string(REGEX MATCHALL "@[A-Z_]+@" placeholders "${content}")
  foreach(placeholder IN LISTS placeholders)
    string(REPLACE "@" "" name "${placeholder}")
    if(NOT DEFINED ${name})
      message(FATAL_ERROR "${PAGES}/${page}: the placeholder ${placeholder} is not filled for the help files")
    endif()
  endforeach()
  string(CONFIGURE "${content}" content @ONLY)
  file(WRITE "${HELP_FILE}/${page}" "${content}")
endforeach()
