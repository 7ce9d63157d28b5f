/*
 * Checks how a mask of buttons becomes a list of ids, how a preset answer is matched to the
 * buttons offered, and which service gets a request. Requests go through CurrentMessageBox, the
 * default one until a RecordingMessageBox is made; when that goes, the service before it returns,
 * so recorders must be nested.
 */
#include "platform/message_box.h"

#include <gtest/gtest.h>

#include "tests/support/recording_message_box.h"

namespace vistrel {
namespace {

TEST(MessageButtons, bits_give_the_button_ids_in_bit_order)
{
    EXPECT_EQ(MessageButtonsOf(0x0001), (std::vector<int16_t>{1}));
    EXPECT_EQ(MessageButtonsOf(0x0006), (std::vector<int16_t>{6, 7}));
    EXPECT_EQ(MessageButtonsOf(0x03FF), (std::vector<int16_t>{1, 6, 7, 12, 13, 2, 3, 4, 5, 998}));
    EXPECT_EQ(MessageButtonsOf(0x0C00), std::vector<int16_t>{});   // bits 10 and 11 hold no button
    EXPECT_TRUE(MessageButtonsOf(0).empty());
}

TEST(MessageButtons, a_non_interactive_answer_is_always_an_offered_button)
{
    // An answer that is offered stands. Otherwise a button from the mask replaces it: 0x0006
    // offers yes and no, so idOk becomes idYes. An empty mask gives idOk.
    const struct {
        uint16_t buttons;
        int16_t answer, expected;
    } cases[] = {
        {0x0006, idNo, idNo},   {0x0006, idOk, idYes},     {0x0021, idCancel, idCancel},
        {0x0020, idOk, idCancel}, {0x0000, idNo, idOk},     {0x0201, idHelp, idHelp},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ChooseOfferedButton(c.buttons, c.answer), c.expected) << c.buttons << " " << c.answer;
}

TEST(MessageBoxService, the_default_records_and_answers_until_a_service_is_installed)
{
    DefaultMessageBox& def = DefaultMessageBoxInstance();
    ASSERT_EQ(&CurrentMessageBox(), &def);
    // The default instance is shared by the whole process, so the count is compared with its value
    // at the start, and the answer is put back to idOk below.
    const int before = def.dialogCount;
    MessageDialogRequest r;
    r.text = "text";
    r.buttons = 0x0006;
    def.answer = idNo;
    EXPECT_EQ(CurrentMessageBox().ShowMessageDialog(r), idNo);
    EXPECT_EQ(def.lastDialog.text, "text");
    EXPECT_EQ(def.dialogCount, before + 1);
    def.answer = idOk;

    {
        test::RecordingMessageBox outer(idRetry);
        EXPECT_EQ(&CurrentMessageBox(), &outer);
        {
            test::RecordingMessageBox inner(idAbort);
            EXPECT_EQ(CurrentMessageBox().ShowMessageDialog(r), idAbort);
            EXPECT_EQ(inner.shown().size(), 1u);
        }
        EXPECT_EQ(&CurrentMessageBox(), &outer);   // the inner one put the outer back
        SimpleMessageRequest s;
        s.text = "simple";
        EXPECT_EQ(CurrentMessageBox().ShowSimpleMessage(s), idOk);
        ASSERT_EQ(outer.shown().size(), 1u);
        EXPECT_TRUE(outer.last().simple);
        EXPECT_EQ(outer.last().text, "simple");
    }
    EXPECT_EQ(&CurrentMessageBox(), &def);
    // Requests shown while a recorder was installed never reached the default.
    EXPECT_EQ(def.dialogCount, before + 1);
}

} // namespace
} // namespace vistrel
