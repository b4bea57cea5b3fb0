# Compiler settings shared by every target of the project.
add_library(agendix_settings INTERFACE)
# The warning set of the model Qt codebases.
target_compile_options(agendix_settings INTERFACE -Wall -Wextra -pedantic -Wnon-virtual-dtor
  -Woverloaded-virtual -Wsuggest-override -Wcast-align -Wformat=2)
if(AGENDIX_WERROR)
  target_compile_options(agendix_settings INTERFACE -Werror)
endif()
target_compile_definitions(agendix_settings INTERFACE
  QT_NO_KEYWORDS
  QT_NO_CAST_FROM_ASCII
  QT_NO_CAST_TO_ASCII
  QT_DISABLE_DEPRECATED_BEFORE=0x060400
  QT_DISABLE_DEPRECATED_UP_TO=0x060400
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_FOREACH)
if(AGENDIX_SANITIZE)
  # No recovery: an undefined-behaviour report ends the program, so the test fails.
  target_compile_options(agendix_settings INTERFACE -fsanitize=address,undefined
    -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(agendix_settings INTERFACE -fsanitize=address,undefined)
endif()

# agendix_add_library(name SOURCES ... [PUBLIC_LIBS ...] [PRIVATE_LIBS ...]): one library per
# layer. A dependency is public only when a public header of the library needs it.
function(agendix_add_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;PUBLIC_LIBS;PRIVATE_LIBS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR})
  target_link_libraries(${name} PUBLIC agendix_settings ${ARG_PUBLIC_LIBS}
    PRIVATE ${ARG_PRIVATE_LIBS})
endfunction()
