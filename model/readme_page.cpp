// readme-page: the build step that turns one section of the project's README.md into the HTML
// page the receipt window's ? button opens (receipt-program.html in the data folder).
//
//   readme-page README.md "The receipt program" OUT.html
//
// The section runs from the line "## <heading>" to the next second-level heading (or the end),
// headings inside fenced code blocks not counting; its subsections come with it. The page is
// written by Qt's Markdown reader and HTML writer (no dependency beyond QtGui), titled with the
// heading, in UTF-8. Exit status 0 written; 1 the file cannot be read or written, or holds no such
// section (the message names which); 2 wrong arguments.
#include <QFile>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <iostream>
#include <optional>

namespace {

// Space below each paragraph, list item and heading: Qt's Markdown reader leaves none, and the
// page would read as one block in a browser.
constexpr qreal kParagraphSpacing = 8;

// The lines of `markdown` from "## `heading`" up to the next second-level heading.
std::optional<QString> section(const QString& markdown, const QString& heading) {
    QStringList kept;
    bool inside = false;
    bool in_fence = false;
    for (const QString& line : markdown.split('\n')) {
        if (line.startsWith("```")) {
            in_fence = !in_fence;
        }
        if (!in_fence && line.startsWith("## ")) {
            if (inside) {
                break;
            }
            inside = line.mid(3).trimmed() == heading;
        }
        if (inside) {
            kept << line;
        }
    }
    if (kept.isEmpty()) {
        return std::nullopt;
    }
    return kept.join('\n');
}

QString page(const QString& markdown, const QString& title) {
    QTextDocument document;
    document.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    document.setMetaInformation(QTextDocument::DocumentTitle, title);
    QTextCursor cursor(&document);
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        format.setBottomMargin(kParagraphSpacing);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    return document.toHtml();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::cerr << "usage: readme-page README.md HEADING OUT.html\n";
        return 2;
    }
    const QString readme_path = QString::fromLocal8Bit(argv[1]);
    const QString heading = QString::fromUtf8(argv[2]);
    const QString out_path = QString::fromLocal8Bit(argv[3]);
    QFile readme(readme_path);
    if (!readme.open(QIODevice::ReadOnly)) {
        std::cerr << "readme-page: cannot read " << argv[1] << ": "
                  << readme.errorString().toStdString() << "\n";
        return 1;
    }
    const std::optional<QString> text = section(QString::fromUtf8(readme.readAll()), heading);
    if (!text) {
        std::cerr << "readme-page: " << argv[1] << " has no section \"## " << argv[2] << "\"\n";
        return 1;
    }
    QSaveFile out(out_path);
    if (!out.open(QIODevice::WriteOnly) || out.write(page(*text, heading).toUtf8()) < 0 ||
        !out.commit()) {
        std::cerr << "readme-page: cannot write " << argv[3] << ": "
                  << out.errorString().toStdString() << "\n";
        return 1;
    }
    return 0;
}
