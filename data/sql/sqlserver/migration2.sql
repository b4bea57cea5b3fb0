-- Migration from schema version 2 to 3: rebuilds PlannerPermissions so that Items holds 200
-- characters, then restores its key, triggers and the cascading foreign keys of the grants.
BEGIN TRANSACTION
SET ARITHABORT ON
SET NUMERIC_ROUNDABORT OFF
SET CONCAT_NULL_YIELDS_NULL ON
SET ANSI_NULLS ON
SET ANSI_PADDING ON
SET ANSI_WARNINGS ON
SET QUOTED_IDENTIFIER ON
COMMIT
GO
BEGIN TRANSACTION
GO
CREATE TABLE [dbo].[Tmp_PlannerPermissions] (
    [Permission] [nvarchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL,
    [Items] [varchar](200) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [Action] [int] NULL,
    [FormName] [nvarchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL
) ON [PRIMARY]
GO
IF EXISTS (SELECT * FROM [dbo].[PlannerPermissions])
    EXEC('INSERT INTO [dbo].[Tmp_PlannerPermissions] ([Permission], [Items], [Action], [FormName],
              [CreationDate], [CreationBy], [UpdateDate], [UpdateBy])
          SELECT [Permission], CONVERT(varchar(200), [Items]), [Action], [FormName],
              [CreationDate], [CreationBy], [UpdateDate], [UpdateBy]
          FROM [dbo].[PlannerPermissions] WITH (HOLDLOCK TABLOCKX)')
GO
ALTER TABLE [dbo].[PlannerGroupAccess] DROP CONSTRAINT [FK_PlannerGroupAccess_PlannerPermissions]
GO
ALTER TABLE [dbo].[PlannerUserAccess] DROP CONSTRAINT [FK_PlannerUserAccess_PlannerPermissions]
GO
DROP TABLE [dbo].[PlannerPermissions]
GO
EXECUTE sp_rename N'dbo.Tmp_PlannerPermissions', N'PlannerPermissions', 'OBJECT'
GO
ALTER TABLE [dbo].[PlannerPermissions]
    ADD CONSTRAINT [PK_PlannerPermissions] PRIMARY KEY CLUSTERED ([Permission]) ON [PRIMARY]
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationPlannerPermissions] ON [dbo].[PlannerPermissions] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerPermissions] DISABLE TRIGGER [setUpdatePlannerPermissions]
    UPDATE [dbo].[PlannerPermissions] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [Permission] IN (SELECT [Permission] FROM inserted)
    ALTER TABLE [dbo].[PlannerPermissions] ENABLE TRIGGER [setUpdatePlannerPermissions]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdatePlannerPermissions] ON [dbo].[PlannerPermissions] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerPermissions] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [Permission] IN (SELECT [Permission] FROM inserted)
END
GO
COMMIT
GO
BEGIN TRANSACTION
GO
ALTER TABLE [dbo].[PlannerUserAccess] WITH NOCHECK
    ADD CONSTRAINT [FK_PlannerUserAccess_PlannerPermissions] FOREIGN KEY ([Permission])
    REFERENCES [dbo].[PlannerPermissions] ([Permission]) ON UPDATE CASCADE ON DELETE CASCADE
GO
COMMIT
GO
BEGIN TRANSACTION
GO
ALTER TABLE [dbo].[PlannerGroupAccess] WITH NOCHECK
    ADD CONSTRAINT [FK_PlannerGroupAccess_PlannerPermissions] FOREIGN KEY ([Permission])
    REFERENCES [dbo].[PlannerPermissions] ([Permission]) ON UPDATE CASCADE ON DELETE CASCADE
GO
COMMIT
GO
