/*
 * Returns a copy of a receipt PDF with the mark and the reason drawn over every page. mark_page
 * makes a one-page PDF with Qt, sized from the first page; void_marked_pdf turns that page into a
 * form XObject, copies it into the receipt's document and places it on each page before writing
 * the result to memory. The pages share the one copied form, so each gains only a resource name
 * and a little content.
 */
#include "host/book/void_mark.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <QBuffer>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <stdexcept>

namespace kestrune::receipt {

namespace {

constexpr const char* kMarkText = "作廢";
constexpr const char* kMarkFont = "AR PL UKai TW";
constexpr double kMarkAngle = -30.0;   // degrees, rising from left to right
constexpr double kMarkOpacity = 0.45;  // the receipt stays readable under it
constexpr double kMarkHeight = 0.42;   // of the page's shorter side
constexpr int kReasonPoints = 11;
constexpr double kReasonMargin = 18.0;  // points from the page's lower edge

// A one-page PDF of `width` x `height` points holding the mark and the reason.
std::string mark_page(double width, double height, std::string_view reason) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    {
        // The inner block ends the painter first and then the writer, which completes the PDF in
        // the buffer before the bytes are returned.
        QPdfWriter writer(&buffer);
        writer.setResolution(72);  // one device unit is one point
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(width, height), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF()));
        writer.setCreator("kestrune-receipt");
        QPainter painter(&writer);
        if (!painter.isActive()) {
            throw std::runtime_error("cannot draw the 作廢 mark");
        }
        QFont mark(kMarkFont);
        // On a 595 x 842 page this is 595 * 0.42 = 249 pixels after truncation; the lower bound of
        // 1 keeps a tiny page from asking for size 0, which Qt refuses.
        mark.setPixelSize(std::max(1, static_cast<int>(std::min(width, height) * kMarkHeight)));
        painter.setFont(mark);
        painter.setPen(QColor(200, 30, 30));
        painter.setOpacity(kMarkOpacity);
        painter.translate(width / 2, height / 2);
        painter.rotate(kMarkAngle);
        const QString text = QString::fromUtf8(kMarkText);
        // The origin now lies at the page's centre, so a box symmetric about it centres the text
        // there, and twice the page's size leaves room for the slanted line.
        const QRectF box(-width, -height, 2 * width, 2 * height);
        painter.drawText(box, Qt::AlignCenter, text);

        // Back to unrotated page coordinates for the reason, which is aligned to the bottom of its
        // box, so extra wrapped lines grow upward.
        painter.resetTransform();
        painter.setOpacity(1.0);
        QFont small(kMarkFont);
        small.setPixelSize(kReasonPoints);
        painter.setFont(small);
        const QString line =
            QString::fromUtf8("作廢原因：") +
            QString::fromUtf8(reason.data(), static_cast<qsizetype>(reason.size()));
        painter.drawText(
            QRectF(kReasonMargin, 0, width - 2 * kReasonMargin, height - kReasonMargin),
            Qt::AlignHCenter | Qt::AlignBottom | Qt::TextWordWrap, line);
    }
    buffer.close();
    return bytes.toStdString();
}

}  // namespace

std::string void_marked_pdf(std::string_view receipt_pdf, std::string_view reason) {
    try {
        QPDF receipt;
        receipt.setSuppressWarnings(true);
        // QPDF reads objects from this memory on demand, so the copy must last until the write
        // below; the same holds for mark_bytes.
        const std::string receipt_bytes(receipt_pdf);
        receipt.processMemoryFile("the receipt's PDF", receipt_bytes.data(), receipt_bytes.size());
        std::vector<QPDFPageObjectHelper> pages = QPDFPageDocumentHelper(receipt).getAllPages();
        if (pages.empty()) {
            throw std::runtime_error("the receipt's PDF has no pages");
        }
        const QPDFObjectHandle::Rectangle first = pages.front().getTrimBox().getArrayAsRectangle();
        const std::string mark_bytes =
            mark_page(first.urx - first.llx, first.ury - first.lly, reason);
        QPDF mark;
        mark.setSuppressWarnings(true);
        mark.processMemoryFile("the 作廢 mark", mark_bytes.data(), mark_bytes.size());
        const QPDFObjectHandle mark_form = receipt.copyForeignObject(
            QPDFPageDocumentHelper(mark).getAllPages().front().getFormXObjectForPage());

        for (QPDFPageObjectHelper& page : pages) {
            // With true, a shared or inherited resource dictionary is first copied for this page,
            // so the new name does not show up on others.
            QPDFObjectHandle resources = page.getAttribute("/Resources", true);
            int suffix = 1;
            // Gives /Void1, or /Void2 if the page already uses /Void1, and so on.
            const std::string name = resources.getUniqueResourceName("/Void", suffix);
            // The form is shrunk or enlarged to fit the page's trim box, and the page's own
            // rotation is undone so the mark reads upright.
            const std::string placement = page.placeFormXObject(
                mark_form, name, page.getTrimBox().getArrayAsRectangle(), true, true, true);
            // Merging an empty /XObject makes sure the dictionary exists for replaceKey.
            resources.mergeResources(QPDFObjectHandle::parse("<< /XObject << >> >>"));
            resources.getKey("/XObject").replaceKey(name, mark_form);
            // The page's own content in a saved graphics state, so the mark is drawn from a
            // clean one, above it.
            page.addPageContents(QPDFObjectHandle::newStream(&receipt, "q\n"), true);
            page.addPageContents(QPDFObjectHandle::newStream(&receipt, "\nQ\n" + placement), false);
        }
        QPDFWriter writer(receipt);
        writer.setOutputMemory();
        writer.write();
        const std::shared_ptr<Buffer> written = writer.getBufferSharedPointer();
        return std::string(reinterpret_cast<const char*>(written->getBuffer()), written->getSize());
    } catch (const std::exception& failure) {  // QPDFExc and the reader's logic errors alike
        // The error thrown above for a PDF without pages passes through here too and gets the same
        // prefix.
        throw std::runtime_error(std::string("cannot mark the receipt's PDF as 作廢: ") +
                                 failure.what());
    }
}

}  // namespace kestrune::receipt
