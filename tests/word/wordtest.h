#pragma once
// Helpers of the document layer's tests: a part of a saved package as an XML
// tree, and small queries on it.

#include "platform/word/package.h"
#include "platform/word/word.h"
#include "testenv.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <string>

namespace kz::word::test {

inline QString tempFile(const QString &name) { return kz::test::freshDir("word") + "/" + name; }

// The named part of the package at `path`, parsed strictly (a parse error
// fails the test: every part we write must be well-formed XML).
inline pugi::xml_document part(const QString &path, const std::string &name = "word/document.xml")
{
    pugi::xml_document doc;
    for (const auto &e : detail::readPackage(path)) {
        if (e.name == name) {
            pugi::xml_parse_result r = doc.load_buffer(e.data.data(), e.data.size(),
                                                       pugi::parse_default | pugi::parse_ws_pcdata_single);
            EXPECT_TRUE(r) << name << ": " << r.description();
            return doc;
        }
    }
    ADD_FAILURE() << "no part " << name;
    return doc;
}

inline std::string attr(const pugi::xml_node &n, const char *path, const char *attribute = "w:val")
{
    return n.select_node(path).node().attribute(attribute).value();
}

// The text of a paragraph element as plain UTF-8 (w:t only).
inline std::string paraText(const pugi::xml_node &p)
{
    std::string s;
    for (pugi::xpath_node t : p.select_nodes(".//w:t"))
        s += t.node().text().get();
    return s;
}

inline QString q(const char *utf8) { return QString::fromUtf8(utf8); }

}  // namespace kz::word::test

namespace kz::word::test {

// The field-trials check-in sheet as our documents build it: 17 rows, one
// column per athlete plus recorder, two caption, heading and title columns,
// turned text, widths and heights set before the merges, borders removed
// after them. Returns the table.
inline Table addTrialsSheet(Document &doc, int m, const QString &title, const QString &heading)
{
    doc.lastParagraph().setFontName(q("宋体")).setFontSize(10.5).setBold(false).setAlignment(Align::Distribute);
    if (doc.tableCount() > 0)
        doc.insertPageBreak();
    Table t = doc.addTable(17, m + 5, TableBehavior::Word9, AutoFit::Content);
    for (int p = 1; p <= m; ++p) {
        const int c = m + 2 - p;
        t.cell(1, c).setText(QString::number(p));
        t.cell(2, c).setText(QString::number(100 + p));
        t.cell(3, c).setText(q("选手") + QString::number(p));
        t.cell(4, c).setText(q("初一(") + QString::number(p) + ")");
    }
    t.setAlignment(Align::Center);
    t.setVerticalAlignment(VerticalAlign::Center);
    t.setTextDirection(TextDirection::Downward);
    t.setColumnWidths(0.5);
    t.setRowHeights(1);
    t.setColumnWidth(m + 2, 0.6);
    t.setColumnWidth(m + 3, 0.6);
    const int rows[] = {1, 2, 3, 4, 8, 12, 14, 15, 16, 17};
    const double heights[] = {1, 1.6, 1.6, 2.2, 1.4, 1.4, 1.4, 1.4, 0.6, 1.4};
    for (int i = 0; i < 10; ++i)
        t.setRowHeight(rows[i], heights[i]);
    t.cell(1, m + 5).merge(t.cell(17, m + 5));
    t.cell(1, m + 4).merge(t.cell(17, m + 4));
    Cell titleCell = t.cell(1, m + 5);
    for (Border b : {Border::Top, Border::Left, Border::Bottom, Border::Right})
        titleCell.removeBorder(b);
    titleCell.setFontSize(16);
    titleCell.setText(title);
    Cell head = t.cell(1, m + 4);
    head.removeBorder(Border::Top);
    head.removeBorder(Border::Bottom);
    head.setAlignment(Align::Left);
    head.setVerticalAlignment(VerticalAlign::Top);
    head.setText(heading);
    const int single[] = {1, 2, 3, 4, 8, 9, 12, 13, 14, 15, 16, 17};
    const char *captions[] = {"序号", "号码", "姓名", "班级", "成绩", "45轮序",
                              "前5轮成绩", "6轮序", "6轮成绩", "最终成绩", "排名", "备注"};
    for (int r : single)
        t.cell(r, m + 3).merge(t.cell(r, m + 2));
    for (int i = 0; i < 12; ++i)
        t.cell(single[i], m + 2).setText(q(captions[i]));
    t.cell(5, m + 3).merge(t.cell(7, m + 3));
    t.cell(10, m + 3).merge(t.cell(11, m + 3));
    t.cell(5, m + 3).setText(q("前三轮成绩"));
    t.cell(10, m + 3).setText(q("45轮成绩"));
    const int lower[] = {5, 6, 7, 10, 11};
    for (int i = 0; i < 5; ++i)
        t.cell(lower[i], m + 2).setText(QString::number(i + 1));
    t.cell(1, 1).merge(t.cell(17, 1));
    for (Border b : {Border::Top, Border::Left, Border::Bottom})
        t.cell(1, 1).removeBorder(b);
    t.cell(1, 1).setText(q("记录员:____________ "));
    return t;
}

}  // namespace kz::word::test
