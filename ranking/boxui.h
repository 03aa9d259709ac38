#pragma once
// The ranking's questions as the desktop asks them: message and question
// boxes, input boxes, and the tie choice through the launcher table.

#include "ranking/rankingui.h"

class QWidget;

namespace kz::ranking {

class BoxUi : public RankingUi {
public:
    explicit BoxUi(QWidget *owner = nullptr) : owner_(owner) {}
    void message(const QString &text) override;
    bool ask(const QString &text) override;
    int tieChoice(const kz::launch::TieQuestion &question) override;
    std::optional<QString> input(const QString &title, const QString &prompt) override;

private:
    QWidget *owner_;
};

}  // namespace kz::ranking
