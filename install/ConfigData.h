// ConfigData.h: the built-in configuration text.
//
// `config_data` is a static, null-terminated array of NUL-terminated pieces that
// Configuration::addData joins into one configuration text. The pieces and the array live
// for the whole run; nobody frees or changes them. Piece boundaries fall at line ends and
// carry no meaning.
#pragma once

extern const char* const config_data[];

// The shell function trustPath and the variables it needs, a part of the scouting script:
// for the path in CP, UW is left empty when only root (and a directory's group) could change
// a component of it, else UW is the reason and UP the component to blame; TM is the mode of
// the last directory passed. It splits listings into words, so it runs under "set -f".
extern const char trust_path_function[];
