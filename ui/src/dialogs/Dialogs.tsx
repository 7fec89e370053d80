// The dialogs over both screens: mounted once, each opened by the shell's modal state and closed
// through the shell's own close action.
import type { SlotProps } from "../shell/slots";
import { BackupDialog } from "./backup/BackupDialog";
import { CommandPalette } from "./palette";
import { StatusDialog } from "./status/StatusDialog";
import { ToolsDialog } from "./tools/ToolsDialog";

export function Dialogs({ state, controller, actions }: SlotProps) {
  const close = () => controller.closeModal();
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
    </>
  );
}
