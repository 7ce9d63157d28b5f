#pragma once
// The dialogs of the custom transformations: naming a new definition (its
// steps listed below the name) and choosing one to delete.
#include <QWidget>
#include <string>
#include <vector>

#include "commands/commands_services.h"
#include "shell/win/template_dialog.h"

class QComboBox;
class QLineEdit;

namespace vistrel {

// The steps of a definition, one line each; more than ten show as steps 1
// to 8, a line "..." and the last step.
class TransformStepList : public QWidget {
    Q_OBJECT
public:
    TransformStepList(QWidget* parent, std::vector<std::string> lines);
    const std::vector<std::string>& Lines() const { return lines_; }
    int LineHeight() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<std::string> lines_;   // GBK
};

class DefineTransformationDialog : public TemplateDialog {
    Q_OBJECT
public:
    DefineTransformationDialog(QWidget* parent, const DialogTemplate& t, CustomTransformation& definition);
    TransformStepList* StepList() const { return list_; }

protected:
    void ButtonPressed(int32_t id) override;

private:
    bool CanClose();
    CustomTransformation& definition_;
    QLineEdit* name_ = nullptr;
    TransformStepList* list_ = nullptr;
};

class DeleteTransformationDialog : public TemplateDialog {
    Q_OBJECT
public:
    DeleteTransformationDialog(QWidget* parent, const DialogTemplate& t);
    // The chosen definition counted from the newest.
    int ChosenIndex() const;

private:
    QComboBox* names_ = nullptr;
    int count_ = 0;
};

// The lines a definition shows in the Define dialog.
std::vector<std::string> TransformStepLines(const CustomTransformation& definition);

bool RunDefineTransformationDialog(CustomTransformation* definition);
int RunDeleteTransformationDialog();

} // namespace vistrel
