/*
 * Turns a host outcome or a plain message into the rich text of one label, and keeps the path that
 * the label's link opens. show_outcome builds the line for an issued receipt and hands a refusal
 * or an unreadable outcome to show_text, which escapes its text and drops the path. The link
 * itself carries only a fixed word, so pdf_ must match the text on show.
 */
#include "model/outcome_line.h"

#include <QTextDocumentFragment>

#include "Panekit/appearance.h"
#include "model/issue_concerns.h"

namespace kestrune::window {

namespace {

constexpr const char* kPdfLink = "pdf";

QString text_of(const channels::ReceiptOutcome& outcome, const char* key) {
    return QString::fromStdString(outcome.get<std::string>(key));
}

}  // namespace

OutcomeLine::OutcomeLine(QWidget* master,
                         std::function<void(const std::filesystem::path&)> open_pdf)
    : label_(new QLabel(master)) {
    label_->setObjectName("收據結果");
    label_->setFont(panekit::font("Microsoft JhengHei", 12, true));
    label_->setTextFormat(Qt::RichText);
    label_->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    label_->setOpenExternalLinks(false);
    // The handler reads pdf_ at the click, not now, so this one connection serves later outcomes
    // too.
    QObject::connect(label_, &QLabel::linkActivated, label_,
                     [this, open_pdf = std::move(open_pdf)](const QString& link) {
                         if (link == kPdfLink && !pdf_.empty()) {
                             open_pdf(pdf_);
                         }
                     });
}

void OutcomeLine::show_outcome(const channels::ReceiptOutcome& outcome) {
    // An issued outcome without a PDF does not pass through show_text, so the path of the receipt
    // before it has to go here.
    pdf_.clear();
    try {
        if (text_of(outcome, "結果") != channels::kOutcomeIssued) {
            const QString reason = text_of(outcome, "原因");
            show_text(reason.isEmpty() ? QString(channels::kOutcomeNotIssued)
                                       : QString(channels::kOutcomeNotIssued) + "：" + reason);
            return;
        }
        QStringList parts = {channels::kOutcomeIssued, text_of(outcome, "收據號碼")};
        if (const QString buyer = text_of(outcome, "買受人"); !buyer.trimmed().isEmpty()) {
            parts << buyer;
        }
        parts << grouped_number(outcome.get<channels::WholeNumber>("總額").decimal) + " 元";
        // Escaping comes before the link is added: a buyer typed as <b> shows as those characters,
        // while the anchor appended below stays markup.
        QString html = parts.join(' ').toHtmlEscaped();
        const std::string pdf = outcome.get<std::string>("PDF");
        if (!pdf.empty()) {
            pdf_ = pdf;
            html += QString(" <a href=\"%1\" style=\"color:#6cb6ff\">開啟 PDF</a>").arg(kPdfLink);
        }
        label_->setText(html);
    } catch (const std::exception& failure) {
        show_text(QString("收到的收據結果無法讀取（") + failure.what() + "）");
    }
}

void OutcomeLine::show_text(const QString& text) {
    pdf_.clear();
    label_->setText(text.toHtmlEscaped());
}

QString OutcomeLine::plain_text() const {
    return QTextDocumentFragment::fromHtml(label_->text()).toPlainText();
}

}  // namespace kestrune::window
