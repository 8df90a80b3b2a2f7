// The rich edit on the Qt backend (offscreen): its document over QTextDocument keeps what the
// run list keeps, counts code points, and its QTextEdit peer shows the same text and selection.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QTextEdit>
#include <string>
#include <vector>

#include "platform/gfx/bitmap.h"
#include "platform/qt/qt_clipboard.h"
#include "platform/ui/rich_edit.h"
#include "platform/ui/rtf_reader.h"

namespace {

const char* const kSample =
    "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fcharset0 Arial;}{\\f1\\fcharset0 Courier New;}}"
    "{\\colortbl ;\\red200\\green10\\blue20;}"
    "\\pard\\qc\\plain\\f0\\fs28\\b Title\\par"
    "\\pard\\li720\\fi-360\\ri144{\\*\\pn\\pnlvlblt}\\plain\\f1\\fs20\\cf1\\i item \\ul one\\par"
    "\\pard\\qr\\plain\\f0\\fs20 emoji \\u-10179?\\u-8704? and caf\\'e9\\line next}";

// Both sides go through ReadRtf, so the comparison is on parsed paragraphs and runs, and the edit
// may spell its RTF differently from the sample.
TEST(QtRichEdit, DocumentKeepsTextAndFormats) {
  TRichEdit edit(nullptr);
  edit.SetRichText(kSample);
  TRichContent expected = ReadRtf(kSample);
  TRichContent got = ReadRtf(edit.RichText());
  // ASSERT, not EXPECT, because the loop below indexes both lists with the same i.
  ASSERT_EQ(got.Paragraphs.size(), expected.Paragraphs.size());
  for (std::size_t i = 0; i < got.Paragraphs.size(); ++i) {
    EXPECT_EQ(got.Paragraphs[i].Format, expected.Paragraphs[i].Format) << i;
    EXPECT_EQ(got.Paragraphs[i].Runs, expected.Paragraphs[i].Runs) << i;
  }
  // Positions count code points: the emoji is one.
  EXPECT_EQ(edit.GetTextLen(), CodePointCount(ContentText(expected, "\r")));
  // Position 21 is the emoji: "Title" plus its break is 6, "item one" plus its break is 9, and
  // "emoji " is 6.
  edit.SetSelStart(6 + 9 + 6);
  edit.SetSelLength(1);
  EXPECT_EQ(edit.SelText(), "\xF0\x9F\x98\x80");
  edit.SetSelLength(5);
  // Five code points: the emoji, a space and "and".
  EXPECT_EQ(edit.SelText(), "\xF0\x9F\x98\x80 and");
  edit.SelAttributes().SetStyle({fsStrikeOut});
  // Narrowed to the emoji alone, the selection still reports the style that was set over all five.
  edit.SetSelLength(1);
  EXPECT_EQ(edit.SelAttributes().Style(), TFontStyles{fsStrikeOut});
  EXPECT_EQ(edit.Lines()[1], "item one");
  // There are three lines, one per paragraph, because the \line inside the last paragraph does not
  // add a fourth.
  EXPECT_EQ(edit.Lines().Count(), 3);
  edit.Lines().Delete(0);
  EXPECT_EQ(edit.Lines()[0], "item one");
  edit.SetSelStart(0);
  EXPECT_EQ(edit.Paragraph().Numbering(), nsBullet);
  // \li720 is in twips, and 720 / 20 gives 36 points.
  EXPECT_EQ(edit.Paragraph().LeftIndent(), 36);
}

TEST(QtRichEdit, PeerShowsTheDocumentAndReportsTheSelection) {
  TRichEdit edit(nullptr);
  edit.SetBounds(0, 0, 300, 200);
  edit.SetText("first line\r\nsecond \xF0\x9F\x98\x80 line");
  edit.HandleNeeded();
  auto* view = qobject_cast<QTextEdit*>(DropWidgetOf(edit));
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->toPlainText().toStdString(), "first line\nsecond \xF0\x9F\x98\x80 line");
  // "first line" is 10 code points and the CRLF counts as one, so 11 starts "second"; a length of
  // 8 covers "second " and the emoji.
  edit.SetSelStart(11);
  edit.SetSelLength(8);
  EXPECT_EQ(view->textCursor().selectedText().toStdString(), "second \xF0\x9F\x98\x80");
  int selections = 0, changes = 0;
  // The handlers go in after the setup, so the counts below come only from the widget's own
  // changes.
  edit.OnSelectionChange = [&](TObject*) { ++selections; };
  edit.OnChange = [&](TObject*) { ++changes; };
  // The user selects "line" at the end and types over it.
  QTextCursor c = view->textCursor();
  // Qt counts UTF-16 units, in which the emoji takes two, so the plain text is 25 long and 21
  // starts "line"; the edit reports that point as code point 20.
  c.setPosition(view->toPlainText().size() - 4);
  c.setPosition(view->toPlainText().size(), QTextCursor::KeepAnchor);
  view->setTextCursor(c);
  EXPECT_EQ(edit.SelStart(), 20);
  EXPECT_EQ(edit.SelLength(), 4);
  EXPECT_GE(selections, 1);
  view->textCursor().insertText("end");
  // Text() turns the peer's \n back into \r\n.
  EXPECT_EQ(edit.Text(), "first line\r\nsecond \xF0\x9F\x98\x80 end");
  EXPECT_GE(changes, 1);
}

TEST(QtRichEdit, TypedKeysReachTheControlsKeyEventsFirst) {
  TRichEdit edit(nullptr);
  edit.SetBounds(0, 0, 300, 200);
  edit.HandleNeeded();
  auto* view = qobject_cast<QTextEdit*>(DropWidgetOf(edit));
  ASSERT_NE(view, nullptr);
  std::vector<std::string> log;
  edit.OnKeyDown = [&](TObject*, WORD& key, TShiftState) {
    log.push_back("down " + std::to_string(key));
    // Zeroing the key in OnKeyDown cancels it, which the F2 press below checks.
    if (key == VK_F2) key = 0;
  };
  edit.OnKeyUp = [&](TObject*, WORD& key, TShiftState) { log.push_back("up " + std::to_string(key)); };
  edit.OnKeyPress = [&](TObject*, char32_t& key) {
    log.push_back(std::string("press ") + static_cast<char>(key));
    if (key == 'x') key = 0;       // swallowed
    else if (key == 'a') key = 'A';  // replaced
  };
  // sendEvent delivers each event synchronously, so its effect shows on the next line.
  auto type = [&](int qtKey, const QString& text) {
    QKeyEvent down(QEvent::KeyPress, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(view, &down);
    QKeyEvent up(QEvent::KeyRelease, qtKey, Qt::NoModifier, text);
    QApplication::sendEvent(view, &up);
  };
  type(Qt::Key_B, "b");
  type(Qt::Key_X, "x");
  type(Qt::Key_A, "a");
  type(Qt::Key_C, "c");
  // Each key once: the editor typed what the handlers left, and nothing twice.
  EXPECT_EQ(edit.Text(), "bAc");
  // Each OnKeyPress logs the character as typed, before the handler swallows or replaces it.
  EXPECT_EQ(log, (std::vector<std::string>{"down 66", "press b", "up 66", "down 88", "press x", "up 88", "down 65",
                                           "press a", "up 65", "down 67", "press c", "up 67"}));
  // The editor still edits on its own: Backspace deletes; a key OnKeyDown zeroes does nothing.
  log.clear();
  type(Qt::Key_Backspace, "\b");
  EXPECT_EQ(edit.Text(), "bA");
  type(Qt::Key_F2, "");
  // Although it was zeroed on the way down, F2 still reaches OnKeyUp with its code.
  EXPECT_EQ(log.back(), "up 113");
  EXPECT_EQ(edit.Text(), "bA");
}

// Ctrl+B typed into the editor bolds the selection, in the document and in what the editor
// shows, and types nothing.
TEST(QtRichEdit, CtrlBTypedInTheEditorBoldsTheSelection) {
  TRichEdit edit(nullptr);
  edit.SetBounds(0, 0, 300, 200);
  edit.SetText("plain words");
  edit.HandleNeeded();
  auto* view = qobject_cast<QTextEdit*>(DropWidgetOf(edit));
  ASSERT_NE(view, nullptr);
  edit.SetSelStart(6);
  edit.SetSelLength(5);
  // The event carries control character 2 as its text, and the check on the plain text below
  // confirms it is not inserted.
  QKeyEvent down(QEvent::KeyPress, Qt::Key_B, Qt::ControlModifier, QString(QChar(2)));
  QApplication::sendEvent(view, &down);
  QKeyEvent up(QEvent::KeyRelease, Qt::Key_B, Qt::ControlModifier, QString(QChar(2)));
  QApplication::sendEvent(view, &up);
  EXPECT_EQ(edit.Text(), "plain words");
  EXPECT_EQ(edit.SelAttributes().Style(), TFontStyles{fsBold});
  QTextCursor c(view->document());
  // A cursor's char format is that of the character before it, so position 8 falls in the selected
  // "words" and position 3 in "plain", outside the selection.
  c.setPosition(8);
  EXPECT_GE(c.charFormat().fontWeight(), QFont::Bold);
  c.setPosition(3);
  EXPECT_LT(c.charFormat().fontWeight(), QFont::Bold);
}

TEST(QtRichEdit, FormatRangeDrawsOnAQtCanvas) {
  TRichEdit edit(nullptr);
  edit.DefAttributes().SetSize(12);
  edit.SetText("Printed words on a page");
  TBitmap bmp;
  bmp.SetSize(400, 100);
  bmp.Canvas().Brush().SetColor(clWhite);
  bmp.Canvas().FillRect(Rect(0, 0, 400, 100));
  FORMATRANGE fr;
  fr.hdc = fr.hdcTarget = &bmp.Canvas();
  // The rectangle is in twips: 4 inches by 1 inch, which is 384 by 96 pixels at 96 dpi.
  fr.rc = Rect(0, 0, 1440 * 4, 1440);
  // A range from 0 to -1 asks for the whole text.
  fr.chrg = {0, -1};
  // EM_FORMATRANGE returns the index after the last character it laid out, so equality with the
  // length means all of the text fit.
  EXPECT_EQ(edit.Perform(EM_FORMATRANGE, 1, reinterpret_cast<LPARAM>(&fr)), edit.GetTextLen());
  int dark = 0, below = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 400; ++x) {
      COLORREF c = bmp.PixelAt(x, y);
      // Rows above 30 hold the first line, since 12 point at 96 dpi is 16 pixels tall; a dark
      // pixel lower down means the text wrapped.
      if (GetRValue(c) < 100 && GetGValue(c) < 100 && GetBValue(c) < 100) (y < 30 ? dark : below)++;
    }
  EXPECT_GT(dark, 100);  // one line of 12 point text at 96 dpi
  EXPECT_EQ(below, 0);
}

}  // namespace
