/*
 * Maps each FailureKind to the fixed text shown to the operator. Only the kind comes in, so no
 * exception text can reach the message.
 */
#include "host/receipt/failure.h"

#include "host/receipt/journal.h"

namespace kestrune::receipt {

std::string failure_text(FailureKind kind) {
    // Without a default label, compilers that check enum switches can warn when a new kind has no
    // text here.
    switch (kind) {
        case FailureKind::request:
            return "收據內容有誤（日期、數量或單價無法辨識），請檢查後再按一次「輸出單據」。";
        case FailureKind::amount_too_long:
            return "金額的位數太多，收據的欄位印不下，所以沒有開立；請檢查數量與單價，"
                   "或把金額分成幾張收據開立。";
        case FailureKind::template_missing:
            return "找不到收據範本檔案，請在「賣方設定」重新選擇範本。";
        case FailureKind::template_unreadable:
            return "收據範本無法開啟或填寫，請確認它是 "
                   "Word（.docx）文件，或在「賣方設定」改用程式附的範本。";
        case FailureKind::output_folder:
            return "收據檔案無法寫入收據資料夾，請確認資料夾可以寫入、磁碟還有空間。";
        case FailureKind::disk_full:
            return "磁碟空間已滿，收據無法存檔，請清出空間後再試一次。";
        case FailureKind::conversion:
            return "收據無法轉成 PDF，請確認已安裝 LibreOffice，稍後再試一次。";
        case FailureKind::other:
            break;
    }
    // Starts from a std::string because two character pointers cannot be joined with +.
    return std::string("發生未預期的錯誤，收據沒有開立；詳細原因記在收據資料夾的 ") +
           Journal::kFileName + "。";
}

}  // namespace kestrune::receipt
