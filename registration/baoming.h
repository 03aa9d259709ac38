#pragma once
// The registration window "运动员管理": athletes and their entries per class.

#include <QDialog>

class baoming : public QDialog {
    Q_OBJECT
public:
    explicit baoming(QWidget *parent = nullptr);

    // Public variable other windows read and set.
    static bool busha;
};

namespace kz::registration {
// Registration's worker tasks (numbering and the registration documents come
// with their windows).
void registerTasks();
}  // namespace kz::registration
