// A small driver of the PalmDOC writer for the end-to-end benchmark, used
// where the full converter is not at hand. Two forms:
//   palmdoc_write --convert FILE   writes FILE's text to FILE with its
//                                  extension replaced by ".pdb"
//   palmdoc_write TEXT DB [TITLE]  writes TEXT to DB
// Exit status 0 on success; 1 with the writer's message on standard error.
#include <cstdio>
#include <cstring>
#include <string>

#include "palmdoc/palmdoc.h"

int main(int argc, char** argv) {
  std::string text, db, title;
  if (argc == 3 && std::strcmp(argv[1], "--convert") == 0) {
    text = argv[2];
    std::string::size_type slash = text.rfind('/');
    std::string::size_type dot = text.rfind('.');
    std::string::size_type baseStart = slash == std::string::npos ? 0 : slash + 1;
    std::string stem = (dot == std::string::npos || dot < baseStart) ? text : text.substr(0, dot);
    db = stem + ".pdb";
    title = stem.substr(baseStart);
  } else if (argc == 3 || argc == 4) {
    text = argv[1];
    db = argv[2];
    title = argc == 4 ? argv[3] : "";
  } else {
    std::fprintf(stderr, "usage: palmdoc_write --convert FILE | palmdoc_write TEXT DB [TITLE]\n");
    return 2;
  }
  const char* error = writePalmDoc(text.c_str(), db.c_str(), title.c_str(), true);
  if (error != nullptr) {
    std::fprintf(stderr, "palmdoc_write: %s\n", error);
    return 1;
  }
  return 0;
}
