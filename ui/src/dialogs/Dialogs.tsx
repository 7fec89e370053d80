// The dialogs over both screens: mounted once, each opened by the shell's modal state and closed
// through the shell's own close action.
import { catalogueTerminals, chosenTerminalName } from "../shell/rules";
import type { SlotProps } from "../shell/slotProps";
import { ApplyDialog } from "./apply/ApplyDialog";
import { BackupDialog } from "./backup/BackupDialog";
import { DisableAreaDialog } from "./disable/DisableAreaDialog";
import { EntryDropDialog } from "./entryDrop";
import { ForeignImportDialog } from "./foreign/ForeignImportDialog";
import { CommandPalette } from "./palette";
import { PresetsDialog } from "./presets/PresetsDialog";
import { SaveDesignDialog } from "./save/SaveDesignDialog";
import { StatusDialog } from "./status/StatusDialog";
import { ToolsDialog } from "./tools/ToolsDialog";
import { useLanguage } from "../i18n";
import { shownDesignName } from "../design/displayNames";

export function Dialogs({ state, controller, actions }: SlotProps) {
  const close = () => controller.closeModal();
  const { t } = useLanguage();
  const terminalName = chosenTerminalName(state.catalogue, state.terminalId, state.design?.terminal);
  const loadedDesign = state.design ? state.myDesigns.find((d) => d.id === state.design?.id) : undefined;
  return (
    <>
      <CommandPalette
        open={state.modal === "palette"}
        terminalId={state.terminalId}
        hasDesign={state.design !== null}
        onClose={close}
        onGallery={() => controller.showGallery()}
        onStatus={() => controller.openModal("status")}
        onTools={() => controller.openModal("tools")}
        onBackup={() => controller.openModal("backup")}
        onPresets={() => controller.openModal("presets")}
        onSave={() => controller.openModal("save")}
        onMarkTimeline={() => void actions.markTimelineState()}
        onExport={() => void actions.exportDesignFile()}
        onLoadTimeline={(id) => void actions.loadTimelineState(id)}
        onSelectSetting={(row) => controller.selectSetting(row)}
        onHandbook={() => void actions.openHandbook()}
        onDisableArea={() => controller.openModal("disable")}
      />
      <StatusDialog
        open={state.modal === "status"}
        onClose={close}
        onError={controller.handleError}
        onToast={(text) => controller.showToast(text)}
        // Cleaning up changes the user's files: a loaded draft is read again.
        onDraftRefresh={() => (controller.state.design ? controller.refreshDraft() : undefined)}
        knownUpdateVersion={state.availableUpdate}
        checkOnOpen={state.statusCheckOnOpen}
        onUpdateResult={controller.updateChecked}
      />
      <ToolsDialog
        open={state.modal === "tools"}
        onClose={close}
        onError={controller.handleError}
        onToast={(text) => controller.showToast(text)}
        onCatalogueChanged={controller.reloadCatalogue}
      />
      <BackupDialog
        open={state.modal === "backup"}
        onClose={close}
        onError={controller.handleError}
        onDone={(message, keepDraft) => {
          controller.backupActionDone();
          // The files changed: a loaded draft is read again unless the action changed none.
          if (!keepDraft && controller.state.design) void controller.reloadAfterFileChange("other", message);
          else controller.showToast(message);
        }}
      />
      <DisableAreaDialog
        open={state.modal === "disable"}
        terminals={catalogueTerminals(state.catalogue)}
        terminalId={state.terminalId}
        onClose={close}
        // The user's files changed: the draft is read again and becomes the baseline.
        onDone={(message) => void controller.reloadAfterFileChange("other", message)}
        onError={controller.handleError}
      />
      <PresetsDialog
        open={state.modal === "presets"}
        design={state.design}
        onClose={close}
        onImported={async (message) => {
          // A prompt preset can be taken on the gallery too; only a loaded draft is read again.
          if (controller.state.design) await controller.refreshDraft();
          controller.showToast(message);
        }}
        onError={controller.handleError}
      />
      <ForeignImportDialog
        open={state.modal === "foreign"}
        onClose={close}
        onImported={async (message) => {
          try {
            await controller.reloadMyDesigns();
          } catch (error) {
            controller.handleError(error);
          }
          controller.showToast(message);
        }}
        onError={controller.handleError}
      />
      <ApplyDialog
        mode={state.confirm}
        terminalId={state.terminalId}
        terminalName={terminalName}
        applyAll={state.applyAll}
        onApplyAllChange={(applyAll) => controller.setApplyAll(applyAll)}
        driftedFiles={controller.driftedFilesForApply()}
        onClose={() => controller.closeConfirm()}
        onDone={(message) => {
          const cause = controller.state.confirm === "apply" ? "apply" : "other";
          // The user's files changed: a loaded draft is read again and becomes the baseline.
          if (controller.state.design) void controller.reloadAfterFileChange(cause, message);
          else {
            controller.bumpSync();
            controller.showToast(message);
          }
        }}
        onError={controller.handleError}
      />
      <SaveDesignDialog
        open={state.modal === "save"}
        defaultName={(state.design?.name && shownDesignName(t, state.design.name, state.catalogue)) || t("saveDialog.defaultName")}
        loadedDesignName={loadedDesign ? loadedDesign.name : null}
        onClose={close}
        onSaveAsNew={actions.saveAsNewDesign}
        onSaveIntoExisting={actions.saveIntoLoadedDesign}
      />
      {/* Last: it opens over the presets dialog when a preset load asks. */}
      <EntryDropDialog guard={controller.entryDrop} />
    </>
  );
}
