// The Word-template engine Docweave: include this one header.
//
//   docweave::Docweave module;                      // module.__version__ == "v2025_01_04_001"
//   docweave::Docweave::Document document;
//   document.set_word_version_path("收據", "C:/Kestrune/收據.docx");
//   document.run_version("收據", "C:/Kestrune/out/");
//   document.set("【買受人】", "王小明", {.new_font_size = docweave::wordml::Length::pt(12)});
//   document.execute_set();
//   document.output("收據001", /*pdf=*/true);
//
// The WordprocessingML layer underneath (docweave::wordml) is usable on its own:
// WordDocument::open(file).body().paragraphs() ...
#pragma once

#include "Docweave/document.h"
#include "Docweave/module.h"
#include "Docweave/package/error.h"
#include "Docweave/wordml/body.h"
#include "Docweave/wordml/formatting.h"
#include "Docweave/wordml/length.h"
#include "Docweave/wordml/paragraph.h"
#include "Docweave/wordml/picture.h"
#include "Docweave/wordml/run.h"
#include "Docweave/wordml/table.h"
#include "Docweave/wordml/word_document.h"
