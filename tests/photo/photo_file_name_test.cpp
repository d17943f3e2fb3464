// Photo file names: the capture time's text, and the suffix that keeps names apart.
#include "photo/photo_file_name.h"

#include <gtest/gtest.h>

#include <fstream>

#include "support/studio_fixture.h"

namespace lumetta {
namespace {

namespace fs = std::filesystem;

// std::tm counts years from 1900 and months from 0, so March 2024 is stored as tm_year 124 and
// tm_mon 2. The weekday and day of the year stay zero.
std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(photo_file_name, is_girl_and_the_local_time_with_two_digit_fields) {
    struct row {
        std::tm time;
        const char* name;
    };
    // Single-digit fields need their leading zero: 9:05:03 must end in 090503, so every name keeps
    // fourteen digits.
    const row rows[] = {
        {at(2024, 3, 5, 9, 15, 7), "Girl_20240305091507.png"},
        {at(2025, 1, 1, 9, 5, 3), "Girl_20250101090503.png"},
        {at(1999, 12, 31, 23, 59, 59), "Girl_19991231235959.png"},
        {at(2030, 10, 10, 0, 0, 0), "Girl_20301010000000.png"},
    };
    for (const row& r : rows) EXPECT_EQ(photo_file_name(r.time), r.name);
}

// The steps share one folder, and each new entry pushes the expected suffix further.
TEST(unused_file_name, counts_up_from_two_past_every_entry_that_holds_the_name) {
    testing::temp_folder folder;
    const fs::path dir = folder.path();
    EXPECT_EQ(unused_file_name(dir, "Girl_1.png"), "Girl_1.png");
    std::ofstream(dir / "Girl_1.png") << "x";
    EXPECT_EQ(unused_file_name(dir, "Girl_1.png"), "Girl_1_2.png");
    fs::create_directory(dir / "Girl_1_2.png");                      // a folder holds the name too
    // The link's target is never created, so a check that follows links would wrongly find this
    // name free.
    fs::create_symlink(dir / "nowhere", dir / "Girl_1_3.png");       // and so does a dangling link
    EXPECT_EQ(unused_file_name(dir, "Girl_1.png"), "Girl_1_4.png");
    // A missing folder holds no entries, so the name comes back unchanged.
    EXPECT_EQ(unused_file_name(dir / "missing", "Girl_1.png"), "Girl_1.png");
}

}  // namespace
}  // namespace lumetta
