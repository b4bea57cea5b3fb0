-- Migration from schema version 2 to 3: rebuilds PlannerPermissions so that Items holds 200
-- characters, with its key, stamp triggers and the grants' cascading foreign keys (which refer
-- to the table by name and so apply to the rebuilt table). Foreign keys are off while the old
-- table is dropped, so that its grants stay; the rebuild is one transaction, rolled back by the
-- next batch if it stopped half-way, and the last batch switches foreign keys on again.
PRAGMA foreign_keys = OFF;
GO
BEGIN;
CREATE TABLE "Tmp_PlannerPermissions" (
    "Permission" NVARCHAR(50) COLLATE NOCASE NOT NULL,
    "Items" VARCHAR(200) COLLATE NOCASE NULL,
    "Action" INTEGER NULL,
    "FormName" NVARCHAR(50) COLLATE NOCASE NULL,
    "CreationDate" DATETIME NULL,
    "CreationBy" VARCHAR(50) NULL,
    "UpdateDate" DATETIME NULL,
    "UpdateBy" VARCHAR(50) NULL,
    CONSTRAINT "PK_PlannerPermissions" PRIMARY KEY ("Permission")
);
INSERT INTO "Tmp_PlannerPermissions" ("Permission", "Items", "Action", "FormName",
                                      "CreationDate", "CreationBy", "UpdateDate", "UpdateBy")
SELECT "Permission", "Items", "Action", "FormName", "CreationDate", "CreationBy", "UpdateDate",
       "UpdateBy"
FROM "PlannerPermissions";
DROP TABLE "PlannerPermissions";
ALTER TABLE "Tmp_PlannerPermissions" RENAME TO "PlannerPermissions";
CREATE TRIGGER "setCreationPlannerPermissions" AFTER INSERT ON "PlannerPermissions"
BEGIN
    UPDATE "PlannerPermissions"
    SET "CreationDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "CreationBy" = 'local'
    WHERE "Permission" = NEW."Permission";
END;
CREATE TRIGGER "setUpdatePlannerPermissions" AFTER UPDATE OF
    "Permission", "Items", "Action", "FormName"
ON "PlannerPermissions"
BEGIN
    UPDATE "PlannerPermissions"
    SET "UpdateDate" = strftime('%Y-%m-%d %H:%M:%f', 'now', 'localtime'), "UpdateBy" = 'local'
    WHERE "Permission" = NEW."Permission";
END;
COMMIT;
GO
ROLLBACK;
GO
PRAGMA foreign_keys = ON;
GO
