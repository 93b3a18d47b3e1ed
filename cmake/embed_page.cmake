# Writes OUT, a C++ file holding the page's files as byte strings, for studio/studio_page.h.
# Usage: cmake -DOUT=page.cc -DPAGE_DIR=src/studio/page -P cmake/embed_page.cmake
# name|path|type; every file is UTF-8 text.
set(files "index.html|/|text/html" "rules.js|/rules.js|text/javascript"
          "plots.js|/plots.js|text/javascript"
          "curves.js|/curves.js|text/javascript"
          "controls.js|/controls.js|text/javascript"
          "transport.js|/transport.js|text/javascript" "studio.js|/studio.js|text/javascript"
          "view.js|/view.js|text/javascript" "readout.js|/readout.js|text/javascript"
          "studio.css|/studio.css|text/css" "batch.js|/batch.js|text/javascript"
          "history.js|/history.js|text/javascript" "undo.js|/undo.js|text/javascript"
          "clipping.js|/clipping.js|text/javascript" "looks.js|/looks.js|text/javascript"
          "pictures.js|/pictures.js|text/javascript")
set(text "// Made from ${PAGE_DIR} by cmake/embed_page.cmake; do not edit.\n")
string(APPEND text "#include \"studio/studio_page.h\"\n\nnamespace kuv::studio {\nnamespace {\n\n")
set(table "")
set(index 0)
foreach(entry IN LISTS files)
  string(REPLACE "|" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  list(GET parts 2 type)
  file(READ ${PAGE_DIR}/${name} hex HEX)
  string(LENGTH "${hex}" digits)
  math(EXPR length "${digits} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "\\\\x\\1" escaped "${hex}")
  string(APPEND text "constexpr char kFile${index}[] = \"${escaped}\";\n")
  string(APPEND table "    {\"${path}\", {{kFile${index}, ${length}}, \"${type}; charset=utf-8\"}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "\nstruct Entry {\n  std::string_view path;\n  PageFile file;\n};\n")
string(APPEND text "constexpr Entry kEntries[] = {\n${table}};\n\n}  // namespace\n\n")
string(APPEND text "const PageFile* findPageFile(std::string_view path) {\n")
string(APPEND text "  for (const Entry& entry : kEntries) {\n    if (entry.path == path) {\n")
string(APPEND text "      return &entry.file;\n    }\n  }\n  return nullptr;\n}\n\n")
string(APPEND text "}  // namespace kuv::studio\n")
file(WRITE ${OUT}.new "${text}")
file(COPY_FILE ${OUT}.new ${OUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUT}.new)
