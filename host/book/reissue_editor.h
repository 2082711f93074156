// 重新開立收據: the dialog in which the operator corrects a voided receipt's content before it is
// issued again under a new running number (收據簿's 作廢並重開, and 重新開立 of a voided receipt).
//
// It opens with the content as the journal holds it (reissue_content.h): 買受人, 統一編號, the
// date, the three stamp and date options, and the item lines (品名, 數量, 單價) with each line's
// amount and the total, kept current as the operator types. 開立 checks the corrected content
// (reissue_content.h corrected_request): a fault keeps the dialog open, its reason shown beside
// the field at fault and that field focused; only content that passes closes the dialog as
// accepted, and request() is then the corrected request. 取消 (or Esc) closes it and changes
// nothing. The dialog itself issues nothing: its owner does, once it is accepted.
//
// Every field, option, cell and button has an accessible name matching its visible label; the
// cells are named by line ("第 1 列品名"). Object names for tests and tools: "buyer",
// "buyer_number", "date", "show_exempt_stamp", "show_owner_seal", "show_date", the cells "品名1",
// "數量1", "單價1" and amounts "金額1" (line 1 to n), "total", the fault labels "buyer_problem",
// "buyer_number_problem", "date_problem", "items_problem", and the buttons "issue" and "cancel".
//
// Thread rule: the GUI thread.
#pragma once

#include <QDialog>
#include <QString>
#include <vector>

#include "host/book/reissue_content.h"
#include "model/request_model.h"

class QCheckBox;
class QDateEdit;
class QGridLayout;
class QLabel;
class QLineEdit;

namespace kestrune::receipt {

class ReissueEditor : public QDialog {
  public:
    // At least as many item lines as a receipt prints (receipt_content.h kItemLines), more when
    // the request has more. `number` is the receipt being replaced ("20260105-001"), for the
    // title. REQUIRES: `original` holds "版本" and "存檔路徑" (a journalled request does).
    ReissueEditor(channels::ReceiptRequest original, const QString& number,
                  QWidget* parent = nullptr);

    // The corrected request; meaningful once the dialog was accepted.
    const channels::ReceiptRequest& request() const { return corrected_; }

    // 開立: accepts only content that passes the check (see above).
    void accept() override;

  private:
    struct Line {
        QLineEdit* name;
        QLineEdit* quantity;
        QLineEdit* unit_price;
        QLabel* amount;
    };

    void build_widgets(const EditedContent& content, const QString& number);
    // The grid of item lines, at least kItemLines of them, filled with `items`.
    QGridLayout* item_lines(const std::vector<EditedItem>& items);
    EditedContent content() const;
    void update_amounts();
    void show_problem(const EditProblem& problem);
    void clear_problems();

    channels::ReceiptRequest original_;
    channels::ReceiptRequest corrected_;
    QLineEdit* buyer_ = nullptr;
    QLineEdit* buyer_number_ = nullptr;
    QDateEdit* date_ = nullptr;
    QCheckBox* show_exempt_stamp_ = nullptr;
    QCheckBox* show_owner_seal_ = nullptr;
    QCheckBox* show_date_ = nullptr;
    std::vector<Line> lines_;
    QLabel* total_ = nullptr;
    QLabel* buyer_problem_ = nullptr;
    QLabel* buyer_number_problem_ = nullptr;
    QLabel* date_problem_ = nullptr;
    QLabel* items_problem_ = nullptr;
};

}  // namespace kestrune::receipt
