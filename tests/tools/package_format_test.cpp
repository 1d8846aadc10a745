// package_format_test.cpp: the package header line, and a package read from a source that
// hands its bytes out in arbitrary pieces.
#include "RawPackage.h"

#include "tools/filepack/FatalError.h"
#include "tools/filepack/PackageFormat.h"
#include "tools/filepack/PackageInput.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using filepack::FatalError;
using filepack::PackageHeader;
using filepack::PackageInput;

namespace {

TEST(PackageHeaderTest, ReadsOnlyWellFormedVersionOneLines) {
    struct Case {
        const char* line;
        bool valid;
        std::uint64_t bytes = 0;
        std::uint32_t crc = 0;
    };
    const Case cases[] = {
        {"fpdrive-package 1 2560 0a1b2c3d", true, 2560, 0x0a1b2c3d},
        {"fpdrive-package 1 0 00000000", true, 0, 0},
        {"fpdrive-package 1 18446744073709551615 ffffffff", true, UINT64_MAX, 0xffffffff},
        {"fpdrive-package 1 18446744073709551616 ffffffff", false}, // one past the largest
        {"fpdrive-package 2 2560 0a1b2c3d", false},                 // another version
        {"fpdrive-package 01 2560 0a1b2c3d", false},
        {"fpdrive-packag 1 2560 0a1b2c3d", false},
        {"fpdrive-package 1 2560 0A1B2C3D", false},  // upper-case hexadecimal
        {"fpdrive-package 1 2560 a1b2c3d", false},   // seven digits
        {"fpdrive-package 1 2560 0a1b2c3d0", false}, // nine digits
        {"fpdrive-package 1 -1 0a1b2c3d", false},
        {"fpdrive-package 1 +1 0a1b2c3d", false},
        {"fpdrive-package 1  2560 0a1b2c3d", false}, // two blanks
        {"fpdrive-package 1 2560 0a1b2c3d ", false}, // trailing blank
        {"fpdrive-package 1 2560 0a1b2c3d x", false},
        {"fpdrive-package 1 2560 0a1b2c3d\r", false},
        {"fpdrive-package 1 2560", false},
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        auto header = PackageHeader::parse(c.line);
        ASSERT_EQ(header.has_value(), c.valid);
        if (c.valid) {
            EXPECT_EQ(header->archiveBytes, c.bytes);
            EXPECT_EQ(header->crc32, c.crc);
            EXPECT_EQ(header->format(), std::string(c.line) + "\n");
        }
    }
}

TEST(PackageHeaderTest, ScriptNamesArePlainFileNames) {
    for (const char* good : {"post", "10-setup.sh", "a_b", "X"})
        EXPECT_TRUE(filepack::isScriptName(good)) << good;
    for (const char* bad : {"", ".hidden", "..", "a/b", "a b", "a\nb", "a$b", "é"})
        EXPECT_FALSE(filepack::isScriptName(bad)) << bad;
}

// A source that hands out data in pieces of the given sizes, in turn, then ends (or fails).
PackageInput::Source piecewise(const std::string& data, std::vector<std::size_t> pieces,
                               bool failAtEnd = false) {
    auto at = std::make_shared<std::size_t>(0);
    auto turn = std::make_shared<std::size_t>(0);
    return [=](char* buffer, std::size_t size) -> ssize_t {
        if (*at == data.size()) {
            if (failAtEnd) {
                errno = EIO;
                return -1;
            }
            return 0;
        }
        std::size_t n = std::min({size, pieces[(*turn)++ % pieces.size()], data.size() - *at});
        std::memcpy(buffer, data.data() + *at, n);
        *at += n;
        return static_cast<ssize_t>(n);
    };
}

// Everything the input hands out as the archive.
std::string drain(PackageInput& input) {
    std::string archive;
    const void* chunk;
    ssize_t n;
    while ((n = input.nextChunk(&chunk)) > 0)
        archive.append(static_cast<const char*>(chunk), static_cast<std::size_t>(n));
    return archive;
}

TEST(PackageInputTest, HandsOutExactlyTheArchiveWhateverPiecesTheSourceDelivers) {
    std::string archive = rawArchive({{"a", RawMember::File, std::string(700 * 1024, 'a')}});
    std::string package = withHeader(archive);
    const std::vector<std::vector<std::size_t>> piecings = {
        {1}, {3, 5, 7}, {31}, {package.size()}, {4095, 1, 65537}, {package.find('\n') + 1}};
    for (const auto& pieces : piecings) {
        SCOPED_TRACE(pieces.front());
        PackageInput input(piecewise(package, pieces), "pkg");
        input.readHeader();
        EXPECT_EQ(input.header().archiveBytes, archive.size());
        EXPECT_TRUE(drain(input) == archive);
        EXPECT_NO_THROW(input.finish());
        EXPECT_FALSE(input.failed());
    }
}

TEST(PackageInputTest, ShortDamagedOrOverlongPackagesFailWithTheirReason) {
    std::string archive = rawArchive({{"a", RawMember::File, std::string(5000, 'a')}});
    std::string package = withHeader(archive);
    std::string damaged = package;
    damaged[package.size() - 3000] ^= 0x20;
    struct Case {
        const char* what;
        std::string bytes;
        bool failAtEnd;
        const char* reason;
    };
    const Case cases[] = {
        {"short by one byte", package.substr(0, package.size() - 1), false,
         "pkg: the package is truncated"},
        {"read error", package.substr(0, 100), true, "pkg: cannot read the package: "},
        {"damaged", damaged, false, "pkg: the package is corrupt (checksum mismatch)"},
        {"junk after the end", package + std::string(600, '\0') + "x", false,
         "pkg: the package is corrupt (data after its end)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PackageInput input(piecewise(c.bytes, {1000, 3}, c.failAtEnd), "pkg");
        input.readHeader();
        drain(input);
        try {
            input.finish();
            ADD_FAILURE() << "finish() accepted the package";
        } catch (const FatalError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(c.reason, 0), 0u) << error.what();
        }
    }
    // Zero padding after the archive (as a block-padding copy leaves) is accepted.
    PackageInput padded(piecewise(package + std::string(10240, '\0'), {512}), "pkg");
    padded.readHeader();
    drain(padded);
    EXPECT_NO_THROW(padded.finish());
}

TEST(PackageInputTest, AHeaderLineThatIsMissingOrCutShortIsFatal) {
    struct Case {
        std::string bytes;
        const char* reason;
    };
    const Case cases[] = {
        {"", "pkg: the package is empty"},
        {"fpdrive-package 1 51", "pkg: the package is truncated in its header line"},
        {std::string(200, 'x'), "pkg: not a file package (no header line)"},
        {"fpdrive-package 1 5 zzzzzzzz\nhello", "pkg: not a file package (bad header line)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        PackageInput input(piecewise(c.bytes, {1}), "pkg");
        try {
            input.readHeader();
            ADD_FAILURE() << "readHeader() accepted the package";
        } catch (const FatalError& error) {
            EXPECT_STREQ(error.what(), c.reason);
        }
    }
}

} // namespace
