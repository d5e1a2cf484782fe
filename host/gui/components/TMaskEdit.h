#pragma once

#include "host_export.h"

#include <QLineEdit>

// Masked edit. A click into a box that holds nothing but the mask's blanks puts the caret at the
// first position: left where the click fell, past the last blank, every key typed would be lost.
class HOST_EXPORT TMaskEdit : public QLineEdit
{
    Q_OBJECT

public:
    explicit TMaskEdit(QWidget *parent = nullptr);

    // True when the box has a mask and holds only its blanks and separators.
    bool isBlank() const;

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
};
