// A SettingsChooser that answers the file dialogs of 賣方設定 with what a test put in, in order;
// an empty path (the operator cancelled) once the answers run out.
#pragma once

#include <deque>
#include <filesystem>

#include "host/settings/settings_dialog.h"

namespace kestrune::receipt::testing {

class AnsweringChooser : public SettingsChooser {
  public:
    std::filesystem::path picture(QWidget*) override { return next(); }
    std::filesystem::path word_template(QWidget*) override { return next(); }
    std::filesystem::path folder(QWidget*, const std::filesystem::path&) override { return next(); }

    std::deque<std::filesystem::path> answers;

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
