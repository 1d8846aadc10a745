// InstallCatalog.h - the installer's two message catalogs.
//
// Entry 0 of each table is the catalog's name; entry n is the default text of
// message n.  Numbers the installer never makes have an empty text.  A
// catalog message is made from the name, the text, the number and one
// argument (see InstallCatalogMessage.h).  The tables are static and
// constant for the whole run.
#pragma once

constexpr int kInstallCatalogEntries = 169;
constexpr int kInstallOpsCatalogEntries = 22;

extern const char* const InstallCatalog[kInstallCatalogEntries];
extern const char* const InstallOpsCatalog[kInstallOpsCatalogEntries];
