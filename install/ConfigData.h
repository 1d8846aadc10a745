// ConfigData.h: the built-in configuration text.
//
// `config_data` is a static, null-terminated array of NUL-terminated pieces that
// Configuration::addData joins into one configuration text. The pieces and the array live
// for the whole run; nobody frees or changes them. Piece boundaries fall at line ends and
// carry no meaning.
#pragma once

extern const char* const config_data[];
