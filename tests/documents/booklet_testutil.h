#pragma once
// Reading a booklet back: the body in order, each paragraph with its text,
// East Asian font, size and alignment, each table with its cell texts.

#include "platform/word/package.h"
#include "platform/word/word.h"

#include <QString>
#include <QStringList>

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <vector>

namespace kz::test::booklet {

struct Item {
    bool isTable = false;
    QString text;    // paragraph text
    QString font;    // eastAsia font of its first run, else of its mark
    double size = 0; // points
    QString align;   // w:jc: "center", "both" (justified), …
    const kz::word::ReadTable *table = nullptr;
};

struct ReadBack {
    kz::word::OpenedDocument doc;
    std::vector<Item> body;

    // The paragraphs' texts, empty ones left out.
    QStringList texts() const
    {
        QStringList out;
        for (const Item &i : body)
            if (!i.isTable && !i.text.isEmpty())
                out << i.text;
        return out;
    }
    // Texts with "<table r×c>" standing for each table, empty paragraphs left out.
    QStringList outline() const
    {
        QStringList out;
        for (const Item &i : body)
            if (i.isTable)
                out << QStringLiteral("<table %1x%2>").arg(i.table->rows()).arg(i.table->columns());
            else if (!i.text.isEmpty())
                out << i.text;
        return out;
    }
    const Item *paragraph(const QString &text) const
    {
        for (const Item &i : body)
            if (!i.isTable && i.text == text)
                return &i;
        return nullptr;
    }
    std::vector<const kz::word::ReadTable *> tables() const
    {
        std::vector<const kz::word::ReadTable *> out;
        for (const Item &i : body)
            if (i.isTable)
                out.push_back(i.table);
        return out;
    }
};

// The texts of a table's row, cells that are not there left out.
inline QStringList rowTexts(const kz::word::ReadTable &t, int row)
{
    QStringList out;
    for (int c = 1; c <= t.columns(); ++c)
        if (t.hasCell(row, c))
            out << t.cellText(row, c);
    return out;
}

inline ReadBack readBack(const QString &path)
{
    ReadBack out{kz::word::OpenedDocument::open(path), {}};
    pugi::xml_document xml;
    for (const auto &e : kz::word::detail::readPackage(path)) {
        if (e.name == "word/document.xml") {
            EXPECT_TRUE(xml.load_buffer(e.data.data(), e.data.size(), pugi::parse_default | pugi::parse_ws_pcdata_single));
        }
    }
    std::size_t table = 0;
    for (pugi::xml_node n : xml.child("w:document").child("w:body").children()) {
        const std::string name = n.name();
        if (name == "w:tbl") {
            Item i;
            i.isTable = true;
            i.table = &out.doc.tables().at(table++);
            out.body.push_back(i);
        } else if (name == "w:p") {
            Item i;
            std::string text;
            for (pugi::xpath_node t : n.select_nodes(".//w:t"))
                text += t.node().text().get();
            i.text = QString::fromStdString(text);
            pugi::xml_node run = n.child("w:r");
            pugi::xml_node rpr = run ? run.child("w:rPr") : n.child("w:pPr").child("w:rPr");
            i.font = QString::fromUtf8(rpr.child("w:rFonts").attribute("w:eastAsia").value());
            i.size = rpr.child("w:sz").attribute("w:val").as_double() / 2;
            i.align = QString::fromUtf8(n.child("w:pPr").child("w:jc").attribute("w:val").value());
            if (i.align.isEmpty())
                i.align = QStringLiteral("both");  // the Normal style's: justified
            out.body.push_back(i);
        }
    }
    return out;
}

}  // namespace kz::test::booklet
