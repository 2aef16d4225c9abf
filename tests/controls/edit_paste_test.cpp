// A paste asks the selection reader the platform installed, and falls back on
// Qt's clipboard where there is none or it has nothing to give.
#include "TEdit.h"
#include "selection_source.h"

#include <QApplication>
#include <QClipboard>

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using dentaku::controls::Selection;
using dentaku::controls::SelectionReader;
using dentaku::controls::Utf8SelectionBytes;

class FakeReader final : public SelectionReader {
public:
    explicit FakeReader(std::optional<Utf8SelectionBytes> answer) : answer_(std::move(answer)) {}
    std::optional<Utf8SelectionBytes> ReadUtf8(Selection which, std::size_t room) override {
        asked.push_back(which);
        rooms.push_back(room);
        return answer_;
    }
    std::vector<Selection> asked;
    std::vector<std::size_t> rooms;

private:
    std::optional<Utf8SelectionBytes> answer_;
};

struct Installed {
    explicit Installed(SelectionReader* reader) { dentaku::controls::InstallSelectionReader(reader); }
    ~Installed() { dentaku::controls::InstallSelectionReader(nullptr); }
};

TEST(EntryPaste, TakesTheReadersBytesOrQtsClipboard) {
    struct Case {
        const char* name;
        bool install;
        std::optional<Utf8SelectionBytes> answer;
        std::string expected;
    } const cases[] = {
        {"no reader", false, std::nullopt, "clip"},
        {"the reader has nothing", true, std::nullopt, "clip"},
        {"UTF8_STRING, one closing NUL dropped", true, Utf8SelectionBytes{std::string("12\0", 3), true}, "12"},
        {"UTF8_STRING, only the last NUL", true, Utf8SelectionBytes{std::string("1\0\0", 3), true},
         std::string("1\0", 2)},
        {"text/plain;charset=utf-8 as sent", true, Utf8SelectionBytes{std::string("3\0", 2), false},
         std::string("3\0", 2)},
        {"ill-formed bytes as Qt reads them", true, Utf8SelectionBytes{"4\xff", true}, "4\xEF\xBF\xBD"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QGuiApplication::clipboard()->setText(QStringLiteral("clip"));
        FakeReader reader(c.answer);
        const Installed installed(c.install ? &reader : nullptr);
        TEdit edit;
        edit.paste();
        EXPECT_EQ(edit.Utf8Text(), c.expected);
        if (c.install) {
            ASSERT_EQ(reader.asked.size(), 1u);
            EXPECT_EQ(reader.asked[0], Selection::Clipboard);
            EXPECT_GT(reader.rooms[0], 0u) << "room is left for typing after a paste";
        }
    }
}

} // namespace
