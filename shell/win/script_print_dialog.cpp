/*
 * Shows the options of a script listing with a live preview and page count, and prints the listing
 * once the dialog has closed. The dialog keeps its own options and style; the preview reads these
 * by reference, while the shared TextPrinter supplies the lines and the printer's device context.
 * A change redraws the preview and recounts the pages. The device context is prepared before the
 * dialog is built, since the constructor already counts pages, and it is released after printing.
 */
#include "shell/win/script_print_dialog.h"

#include <QAbstractButton>
#include <QPainter>

#include <memory>

#include "platform/printer.h"
#include "platform/qt/backing_image.h"
#include "render/text_styles.h"
#include "shell/dialog_template.h"
#include "shell/text_format.h"
#include "shell/win/qt_text.h"
#include "shell/win/template_dialog.h"
#include "shell/win/text_style_dialogs.h"

namespace vistrel {

namespace {

// Replaces each "%u" of a format by the next number.
std::string FormatNumbers(std::string format, std::initializer_list<int> numbers)
{
    // The search goes on behind the inserted digits, so they are not scanned again. When the
    // numbers run out, any further "%u" stays in the text as it is.
    auto n = numbers.begin();
    for (size_t at = format.find("%u"); at != std::string::npos && n != numbers.end(); at = format.find("%u", at)) {
        const std::string text = std::to_string(*n++);
        format.replace(at, 2, text);
        at += text.size();
    }
    return format;
}

// The first lines of the listing at screen size, cut at the bottom.
class ListingPreview : public QWidget {
public:
    // Options and style are references to the dialog's own members, so a change there shows at the
    // next paint without being passed on. The dialog must outlive the preview, which it does as
    // its parent.
    ListingPreview(QWidget* parent, TextPrinter& printer, const uint8_t& options, const TextStyle& style)
        : QWidget(parent), printer_(printer), options_(options), style_(style)
    {
        setObjectName(TemplateDialog::ControlName(110));
    }
    bool dimmed = false;
    QImage Pixels()
    {
        Draw();
        return image_->Image().copy();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        Draw();
        QPainter p(this);
        p.drawImage(0, 0, image_->Image());
    }

private:
    void Draw()
    {
        const int w = std::max(1, width()), h = std::max(1, height());
        if (!image_ || image_->Size().cx != w || image_->Size().cy != h)
            image_ = std::make_unique<BackingImage>(w, h);
        DeviceContext& dc = image_->WindowDC();
        dc.FillRect({0, 0, w, h}, Brush::Solid(dimmed ? Rgb(192, 192, 192) : Rgb(255, 255, 255)));
        dc.FrameRect({0, 0, w, h}, Brush::Solid(Rgb(0, 0, 0)));
        LogFont plain = StyleToLogFont(style_);
        // The weight comes from the listing line, not from the style: 400 for plain lines and 700
        // for those the line source calls bold.
        plain.lfWeight = 400;
        LogFont bold = plain;
        bold.lfWeight = 700;
        dc.SetBkMode(BkMode::Transparent);
        int top = 4;
        for (int16_t line = 1; top < h && printer_.lineSource; ++line) {
            std::string text;
            bool isBold = false;
            if (!printer_.lineSource(line, options_, text, 500, isBold))
                break;
            dc.SelectFont(isBold ? bold : plain);
            dc.TextOut({8, top}, text);
            // At least one pixel is added for each line, so the loop reaches the bottom even if
            // the font's metrics are zero.
            top += std::max(1, static_cast<int>(dc.GetTextMetrics().tmHeight + dc.GetTextMetrics().tmExternalLeading));
        }
    }

    TextPrinter& printer_;
    const uint8_t& options_;
    const TextStyle& style_;
    std::unique_ptr<BackingImage> image_;
};

class ScriptPrintDialog : public TemplateDialog {
public:
    ScriptPrintDialog(QWidget* parent, const DialogTemplate& t, TextPrinter& printer, uint8_t options,
                      const TextStyle& style, const std::string& title, int16_t steps, int16_t kb)
        : TemplateDialog(parent, t, false, kScriptPrintHelp), printer_(printer), options_(options), style_(style)
    {
        PlaceBesideContent();
        preview_ = new ListingPreview(this, printer_, options_, style_);
        ReplaceControl(110, preview_);
        SetItemText(112, title);
        SetItemText(111, FormatNumbers(GetItemText(111), {steps, kb}));
        // The text with its "%u" is kept aside, because CountPages overwrites item 113 with the
        // finished number each time.
        pagesFormat_ = GetItemText(113).substr(0, 127);
        for (int i = 0; i < 4; ++i) {
            // Box 106 + i stands for bit i of the options: box 108 is bit 2, value 4. The box is
            // set before its signal is connected, so the opening state causes no recount.
            SetItemCheck(106 + i, (options_ >> i) & 1);
            if (auto* box = qobject_cast<QAbstractButton*>(Control(106 + i)))
                connect(box, &QAbstractButton::toggled, this, [this, i](bool on) {
                    options_ = static_cast<uint8_t>(on ? options_ | (1 << i) : options_ & ~(1 << i));
                    Changed();
                });
        }
        CountPages();
    }
    const TextStyle& Style() const { return style_; }
    uint8_t Options() const { return options_; }

protected:
    void ButtonPressed(int32_t id) override
    {
        switch (id) {
        case 104: {
            // The printed lines take their weight from the listing (its
            // headings bold), not from the style.
            TextStyle chosen = style_;
            int16_t mask = kAllStyleBits;
            if (!RunTextStyleDialog(this, chosen, mask, false, nullptr))
                return;
            style_ = chosen;
            // The printer's fonts are remade before Changed counts the pages, so that the count
            // can follow the new style.
            FreeAndMakeFonts();
            Changed();
            return;
        }
        case 105:
            // The device context is let go before the setup and made anew after it, as the user
            // may pick another printer or paper there. The pages are then counted again.
            ReleasePrinterDC(printer_);
            if (Printer* p = CurrentPrinter())
                p->Setup(HandleOf(this));
            printer_.textStyle = style_;
            PreparePrinterDC(printer_);
            CountPages();
            return;
        case 1:
        case kPrintFromDialog:
            // OK and Print both hand the options and style to the printer; the caller tells them
            // apart by the result. Cancel takes the default branch and hands over nothing.
            printer_.options = options_;
            if (printer_.optionsChanged)
                printer_.optionsChanged(options_);
            printer_.textStyle = style_;
            done(id);
            return;
        default: TemplateDialog::ButtonPressed(id); return;
        }
    }

private:
    void FreeAndMakeFonts()
    {
        if (printer_.dc)
            CreatePrinterFonts(printer_, style_);
    }
    void Changed()
    {
        // The repaint happens at once, so the preview is grey while the pages are counted; the
        // later update brings the white one back.
        preview_->dimmed = true;
        preview_->repaint();
        CountPages();
        preview_->dimmed = false;
        preview_->update();
    }
    void CountPages()
    {
        // The count borrows the printer's options and puts them back, so an option tried out here
        // does not stick unless OK or Print is pressed. Without a device context the count shown
        // is 0.
        const uint8_t kept = printer_.options;
        printer_.options = options_;
        const int16_t pages = printer_.dc ? PaginateTextList(printer_, 32767, 255, false) : 0;
        printer_.options = kept;
        SetItemText(113, FormatNumbers(pagesFormat_, {pages}));
    }

    TextPrinter& printer_;
    uint8_t options_;
    TextStyle style_;
    std::string pagesFormat_;
    ListingPreview* preview_ = nullptr;
};

} // namespace

int PrintTextListWithSetup(QWidget* parent, TextPrinter& printer, uint8_t options, TextStyle& style,
                           const std::string& title, int16_t stepCount, int16_t memoryKB)
{
    auto t = LoadDialogResource(kScriptPrintDialog);
    // A missing dialog resource returns 2, the same result as Cancel.
    if (!t)
        return 2;
    printer.options = options;
    printer.textStyle = style;
    PreparePrinterDC(printer);
    ScriptPrintDialog dialog(parent, *t, printer, options, style, title, stepCount, memoryKB);
    const int result = ExecDialog(dialog);
    if (result == kPrintFromDialog)
        PrintTextList(printer, dialog.Options(), dialog.Style(), title);
    if (result != 2)
        style = dialog.Style();
    ReleasePrinterDC(printer);
    return result;
}

} // namespace vistrel
