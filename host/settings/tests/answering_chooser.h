// A SettingsChooser that answers the file dialogs of 賣方設定 with what a test put in, in order;
// an empty path (the operator cancelled) once the answers run out. Move questions get
// move_answer; what the dialog tells is kept in told.
#pragma once

#include <deque>
#include <filesystem>
#include <utility>
#include <vector>

#include "host/settings/settings_dialog.h"

namespace kestrune::receipt::testing {

class AnsweringChooser : public SettingsChooser {
  public:
    std::filesystem::path picture(QWidget*) override { return next(); }
    std::filesystem::path word_template(QWidget*) override { return next(); }
    std::filesystem::path folder(QWidget*, const std::filesystem::path&) override { return next(); }
    bool move_receipts(QWidget*, const std::filesystem::path& from,
                       const std::filesystem::path& to) override {
        move_questions.emplace_back(from, to);
        return move_answer;
    }
    void tell(QWidget*, const QString& text) override { told.push_back(text); }

    std::deque<std::filesystem::path> answers;
    bool move_answer = false;  // the answer to every move question
    std::vector<std::pair<std::filesystem::path, std::filesystem::path>> move_questions;
    std::vector<QString> told;

  private:
    std::filesystem::path next() {
        if (answers.empty()) {
            return {};
        }
        std::filesystem::path answer = answers.front();
        answers.pop_front();
        return answer;
    }
};

}  // namespace kestrune::receipt::testing
