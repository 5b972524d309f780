// Writing settings back into a configuration: only the keys change, where a person would
// change them; the rest of the file stays as it was.
#include "imaging/capture/IniEdit.h"
#include "imaging/capture/IniFile.h"

#include <gtest/gtest.h>

using qon::IniChange;
using qon::withChanges;

namespace {

// One edit: the text before, the changes to make and the exact text expected after. A change names
// section, key and new value, and std::nullopt as the value takes the key out.
struct EditCase {
    const char* name;
    const char* before;
    std::vector<IniChange> changes;
    const char* after;
};

class IniEdit : public ::testing::TestWithParam<EditCase> {};

TEST_P(IniEdit, ChangesOnlyTheKeys)
{
    const EditCase& c = GetParam();
    const std::string edited = withChanges(c.before, c.changes);
    EXPECT_EQ(edited, c.after);
    // Parsing the result as well catches an edit that would leave a repeated key or a key outside
    // any section.
    qon::IniFile parsed;
    EXPECT_EQ(qon::IniFile::parse(edited, parsed), qon::ErrorCode::None) << "still a valid file";
}

// In the first case the value grows into the eight spaces before the comment: 2500 uses four and
// four remain, so the comment keeps its column. Its section and key are given in lower case, yet
// the file's own spelling stays.
const EditCase cases[] = {
    {"ValueReplacedCommentKept",
     "[Simulator]\nExposureUs=        ; optional: microseconds\nGain=1\n",
     {{"simulator", "exposureus", "2500"}},
     "[Simulator]\nExposureUs=2500    ; optional: microseconds\nGain=1\n"},
    {"LongValuePushesTheComment",
     "[S]\nK=1 ; note\n",
     {{"S", "K", "12345"}},
     "[S]\nK=12345 ; note\n"},
    {"KeyTakenOutWithItsLine",
     "[GenICam]\nCamera=Fake1\nExposureUs=100\nGain=2\n",
     {{"GenICam", "ExposureUs", std::nullopt}},
     "[GenICam]\nCamera=Fake1\nGain=2\n"},
    {"NewKeyAfterTheSectionsLastLineNotAfterItsBlankLines",
     "[Device]\nWidth=64\n\n; the camera\n[Simulator]\nFrameTimeMs=10\n",
     {{"Device", "WhiteBalanceRed", "1.5"}, {"Device", "WhiteBalanceBlue", "2"}},
     "[Device]\nWidth=64\nWhiteBalanceRed=1.5\nWhiteBalanceBlue=2\n\n; the camera\n[Simulator]\nFrameTimeMs=10\n"},
    {"NewSectionAtTheEnd",
     "[Device]\nBackend=Simulator",
     {{"Simulator", "Gain", "6"}},
     "[Device]\nBackend=Simulator\n\n[Simulator]\nGain=6\n"},
    {"LineEndsKept",
     "[S]\r\nA=1\r\n",
     {{"S", "A", "2"}, {"S", "B", "3"}},
     "[S]\r\nA=2\r\nB=3\r\n"},
    {"AKeyOfAnotherSectionIsLeftAlone",
     "[A]\nGain=1\n[B]\nGain=1\n",
     {{"B", "Gain", "4"}},
     "[A]\nGain=1\n[B]\nGain=4\n"},
    {"RemovingAKeyThatIsNotThereChangesNothing",
     "[S]\nA=1\n",
     {{"S", "Z", std::nullopt}},
     "[S]\nA=1\n"},
};

// GoogleTest accepts only letters, digits and underscores in these names and needs them unique,
// which binds the name of each case.
INSTANTIATE_TEST_SUITE_P(Cases, IniEdit, ::testing::ValuesIn(cases), [](const auto& info) { return info.param.name; });

} // namespace
