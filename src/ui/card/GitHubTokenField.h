#pragma once

#include <QWidget>

class QLineEdit;

namespace tallyglass {

// The masked, single-line input for a GitHub token, on a dark rounded well. (A password
// field: the text shows as dots and cannot be copied or cut out of it.)
class GitHubTokenField : public QWidget {
    Q_OBJECT

public:
    explicit GitHubTokenField(QWidget* parent = nullptr);

    QLineEdit* lineEdit() const { return edit_; }

    // The fixed prefix of a classic token, then an ellipsis.
    static constexpr const char* placeholder = "ghp_\u2026";

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QLineEdit* edit_;
};

}  // namespace tallyglass
