-- A new database at schema version 5: every table, view, function, procedure, trigger and index
-- the program relies on, and the version row. Batches are separated by GO lines.
CREATE TABLE [dbo].[ResourcesTable] (
    [ID] [int] IDENTITY(1,1) NOT NULL,
    [Name] [varchar](100) NULL,
    [Color] [int] NULL,
    [Image] [image] NULL,
    [Order] [int] NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    [Deleted] [bit] NULL,
    [DeletionDate] [datetime] NULL,
    [DeletionBy] [varchar](50) NULL,
    CONSTRAINT [PK_ResourcesTable] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[CustomFields] (
    [ID] [int] IDENTITY(1,1) NOT NULL,
    [Name] [varchar](250) NULL,
    [Type] [int] NULL,
    [Order] [int] NULL,
    [DefaultValue] [varchar](250) NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    [Deleted] [bit] NULL,
    [DeletionDate] [datetime] NULL,
    [DeletionBy] [varchar](50) NULL,
    CONSTRAINT [PK_CustomFields] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[CustomValues] (
    [ID] [int] IDENTITY(1,1) NOT NULL,
    [SchedulerGUID] [uniqueidentifier] NULL,
    [CustomFieldsID] [int] NULL,
    [Value] [nvarchar](4000) NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    [Deleted] [bit] NULL,
    [DeletionDate] [datetime] NULL,
    [DeletionBy] [varchar](50) NULL,
    CONSTRAINT [PK_CustomValues] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[LocationMRU] (
    [ID] [int] IDENTITY(1,1) NOT NULL,
    [Location] [text] NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    [Deleted] [bit] NULL,
    [DeletionDate] [datetime] NULL,
    [DeletionBy] [varchar](50) NULL,
    CONSTRAINT [PK_LocationMRU] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO
CREATE TABLE [dbo].[PlannerUsers] (
    [UserID] [int] IDENTITY(1,1) NOT NULL,
    [LoginName] [varchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [FullName] [varchar](100) NULL,
    [Password] [varchar](255) COLLATE SQL_Latin1_General_CP1_CS_AS NULL,
    [AccessCount] [int] NULL,
    [CreatedDate] [datetime] NULL,
    [CreatedTime] [datetime] NULL,
    [Enabled] [bit] NULL,
    [LastAccess] [datetime] NULL,
    [LastAccTime] [datetime] NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    CONSTRAINT [PK_PlannerUsers] PRIMARY KEY CLUSTERED ([UserID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[PlannerGroups] (
    [GroupID] [int] IDENTITY(1,1) NOT NULL,
    [GroupName] [nvarchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [Description] [nvarchar](100) NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    CONSTRAINT [PK_PlannerGroups] PRIMARY KEY CLUSTERED ([GroupID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[PlannerGroupMembers] (
    [ID] [int] IDENTITY(1,1) NOT NULL,
    [GroupName] [nvarchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [UserName] [varchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    CONSTRAINT [PK_PlannerGroupMembers] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[SchedulerTable] (
    [GUID] [uniqueidentifier] NOT NULL,
    [ParentGUID] [uniqueidentifier] NULL,
    [Caption] [varchar](200) NULL,
    [EventType] [int] NULL,
    [Start] [datetime] NULL,
    [Finish] [datetime] NULL,
    [LabelColor] [int] NULL,
    [Location] [varchar](100) NULL,
    [Message] [varchar](400) NULL,
    [Options] [int] NULL,
    [RecurrenceIndex] [int] NULL,
    [RecurrenceInfo] [ntext] NULL,
    [ResourceID] [int] NULL,
    [State] [int] NULL,
    [OwnerID] [int] NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    [Deleted] [int] NULL,
    [DeletionDate] [datetime] NULL,
    [DeletionBy] [varchar](50) NULL,
    [OutlookId] [varchar](140) COLLATE Latin1_General_CI_AS NULL,
    [OutlookDate] [datetime] NULL,
    [IsSynced] [bit] NULL,
    [ReminderDate] [datetime] NULL,
    [ReminderMinutesBeforeStart] [int] NULL,
    [RecurrenceEnd] [datetime] NULL,
    CONSTRAINT [PK_SchedulerTable] PRIMARY KEY CLUSTERED ([GUID])
) ON [PRIMARY] TEXTIMAGE_ON [PRIMARY]
GO
CREATE TABLE [dbo].[LabelColor] (
    [LabelColorId] [int] IDENTITY(1,1) NOT NULL,
    [Color] [int] NOT NULL,
    [Label] [varchar](100) NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    [Deleted] [bit] NULL,
    [DeletionDate] [datetime] NULL,
    [DeletionBy] [varchar](50) NULL,
    CONSTRAINT [PK_LabelColor] PRIMARY KEY CLUSTERED ([LabelColorId])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[PlannerPermissions] (
    [Permission] [varchar](120) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL,
    [Items] [varchar](200) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [Action] [int] NULL,
    [FormName] [nvarchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    CONSTRAINT [PK_PlannerPermissions] PRIMARY KEY CLUSTERED ([Permission])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[PlannerUserAccess] (
    [ID] [int] IDENTITY(1,1) NOT NULL,
    [UserName] [varchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [Permission] [varchar](120) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    CONSTRAINT [PK_PlannerUserAccess] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
CREATE TABLE [dbo].[PlannerGroupAccess] (
    [ID] [int] IDENTITY(1,1) NOT NULL,
    [GroupName] [nvarchar](50) COLLATE SQL_Latin1_General_CP1_CI_AS NULL,
    [Permission] [varchar](120) COLLATE SQL_Latin1_General_CP1_CI_AS NOT NULL,
    [CreationDate] [datetime] NULL,
    [CreationBy] [varchar](50) NULL,
    [UpdateDate] [datetime] NULL,
    [UpdateBy] [varchar](50) NULL,
    CONSTRAINT [PK_PlannerGroupAccess] PRIMARY KEY CLUSTERED ([ID])
) ON [PRIMARY]
GO
ALTER TABLE [dbo].[PlannerUserAccess] WITH CHECK
    ADD CONSTRAINT [FK_PlannerUserAccess_PlannerPermissions] FOREIGN KEY ([Permission])
    REFERENCES [dbo].[PlannerPermissions] ([Permission]) ON UPDATE CASCADE ON DELETE CASCADE
GO
ALTER TABLE [dbo].[PlannerGroupAccess] WITH CHECK
    ADD CONSTRAINT [FK_PlannerGroupAccess_PlannerPermissions] FOREIGN KEY ([Permission])
    REFERENCES [dbo].[PlannerPermissions] ([Permission]) ON UPDATE CASCADE ON DELETE CASCADE
GO
CREATE TABLE [dbo].[DBVERSION] (
    [Version] [int] NOT NULL
) ON [PRIMARY]
GO
INSERT INTO [dbo].[DBVERSION] ([Version]) VALUES (5)
GO
CREATE VIEW [dbo].[VW_SchedulerTable] WITH VIEW_METADATA AS
SELECT dbo.SchedulerTable.* FROM dbo.SchedulerTable WHERE isnull(Deleted, 0) = 0
GO
CREATE VIEW [dbo].[VW_ResourcesTable] WITH VIEW_METADATA AS
SELECT dbo.ResourcesTable.* FROM dbo.ResourcesTable WHERE isnull(Deleted, 0) = 0
GO
CREATE VIEW [dbo].[VW_CustomFields] WITH VIEW_METADATA AS
SELECT dbo.CustomFields.* FROM dbo.CustomFields WHERE isnull(Deleted, 0) = 0
GO
CREATE VIEW [dbo].[VW_CustomValues] WITH VIEW_METADATA AS
SELECT dbo.CustomValues.* FROM dbo.CustomValues WHERE isnull(Deleted, 0) = 0
GO
CREATE VIEW [dbo].[VW_LocationMRU] WITH VIEW_METADATA AS
SELECT dbo.LocationMRU.* FROM dbo.LocationMRU WHERE isnull(Deleted, 0) = 0
GO
CREATE VIEW [dbo].[VW_LabelColor] WITH VIEW_METADATA AS
SELECT dbo.LabelColor.* FROM dbo.LabelColor WHERE isnull(Deleted, 0) = 0
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- One row per non-empty element of a delimited list; an empty list yields no row.
CREATE FUNCTION [dbo].[ZVKParseString] (@List nvarchar(max), @Delimiter nvarchar(10))
RETURNS @Result TABLE ([string] nvarchar(4000))
AS
BEGIN
    DECLARE @Position int, @Item nvarchar(4000)
    SET @List = isnull(@List, N'') + @Delimiter
    SET @Position = CHARINDEX(@Delimiter, @List)
    WHILE @Position > 0
    BEGIN
        SET @Item = LTRIM(RTRIM(LEFT(@List, @Position - 1)))
        IF @Item <> N''
            INSERT INTO @Result ([string]) VALUES (@Item)
        SET @List = SUBSTRING(@List, @Position + LEN(@Delimiter), LEN(@List))
        SET @Position = CHARINDEX(@Delimiter, @List)
    END
    RETURN
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Events to load. Events whose reminder falls due within a day are always returned for every
-- live resource. Written as disjoint branches joined by UNION ALL so that each uses its own
-- index. A recurrence pattern is returned only while its series has not ended before the dates
-- (an unknown end counts as not ended). @EndDate before @StartDate means that dates do not
-- restrict the result.
CREATE PROCEDURE [dbo].[SP_GetSchedulerData]
    @StartDate datetime,
    @EndDate datetime,
    @ResourceIDs nvarchar(max)
AS
BEGIN
    SET NOCOUNT ON
    DECLARE @DueBy datetime
    SET @DueBy = DATEADD(day, 1, getdate())
    IF @EndDate < @StartDate
    BEGIN
        IF @ResourceIDs = '*'
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
        ELSE
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
            UNION ALL
            SELECT * FROM dbo.VW_SchedulerTable
            WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
              AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
              AND ResourceID NOT IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
    END
    ELSE IF @ResourceIDs = '*'
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND isnull(EventType, 0) = 0 AND Finish >= @StartDate AND Start <= @EndDate
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND EventType <> 0 AND EventType <> 1
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable) AND EventType = 1
          AND (RecurrenceEnd IS NULL OR RecurrenceEnd >= @StartDate)
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
          AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND CASE WHEN (Finish >= @StartDate AND Start <= @EndDate)
                        OR (EventType <> 0 AND (EventType <> 1 OR RecurrenceEnd IS NULL
                                                OR RecurrenceEnd >= @StartDate))
                   THEN 1 ELSE 0 END = 0
    ELSE
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND isnull(EventType, 0) = 0 AND Finish >= @StartDate AND Start <= @EndDate
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND EventType <> 0 AND EventType <> 1
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND EventType = 1 AND (RecurrenceEnd IS NULL OR RecurrenceEnd >= @StartDate)
        UNION ALL
        SELECT * FROM dbo.VW_SchedulerTable
        WHERE (Options & 4) > 0 AND ReminderDate <= @DueBy
          AND ResourceID IN (SELECT ID FROM dbo.VW_ResourcesTable)
          AND CASE WHEN ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
                         AND ((Finish >= @StartDate AND Start <= @EndDate)
                              OR (EventType <> 0 AND (EventType <> 1 OR RecurrenceEnd IS NULL
                                                      OR RecurrenceEnd >= @StartDate)))
                   THEN 1 ELSE 0 END = 0
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Values of one custom field for the events of the listed resources ("*": all) in the period.
CREATE PROCEDURE [dbo].[SP_GetCustomValues]
    @StartDate datetime,
    @EndDate datetime,
    @ResourceIDs nvarchar(max),
    @CustomFieldsID int
AS
BEGIN
    SET NOCOUNT ON
    IF @EndDate < @StartDate
    BEGIN
        IF @ResourceIDs = '*'
            SELECT CV.* FROM dbo.VW_CustomValues CV
            WHERE CV.CustomFieldsID = @CustomFieldsID
        ELSE
            SELECT CV.* FROM dbo.VW_CustomValues CV
            INNER JOIN dbo.VW_SchedulerTable ST ON CV.SchedulerGUID = ST.GUID
            WHERE CV.CustomFieldsID = @CustomFieldsID
              AND ST.ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
    END
    ELSE IF @ResourceIDs = '*'
        SELECT CV.* FROM dbo.VW_CustomValues CV
        INNER JOIN dbo.VW_SchedulerTable ST ON CV.SchedulerGUID = ST.GUID
        WHERE CV.CustomFieldsID = @CustomFieldsID
          AND ((ST.Finish >= @StartDate AND ST.Start <= @EndDate) OR (ST.EventType <> 0))
    ELSE
        SELECT CV.* FROM dbo.VW_CustomValues CV
        INNER JOIN dbo.VW_SchedulerTable ST ON CV.SchedulerGUID = ST.GUID
        WHERE CV.CustomFieldsID = @CustomFieldsID
          AND ST.ResourceID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
          AND ((ST.Finish >= @StartDate AND ST.Start <= @EndDate) OR (ST.EventType <> 0))
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- Live resources, all of them for "*"; the client sorts by [Order].
CREATE PROCEDURE [dbo].[SP_GetResources]
    @ResourceIDs nvarchar(max)
AS
BEGIN
    SET NOCOUNT ON
    IF @ResourceIDs = '*'
        SELECT * FROM dbo.VW_ResourcesTable
        -- ORDER BY [Order]
    ELSE
        SELECT * FROM dbo.VW_ResourcesTable
        WHERE ID IN (SELECT string FROM dbo.ZVKParseString(@ResourceIDs, ','))
        -- ORDER BY [Order]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationSchedulerTable] ON [dbo].[SchedulerTable] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[SchedulerTable] DISABLE TRIGGER [setUpdateSchedulerTable]
    UPDATE [dbo].[SchedulerTable] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [GUID] IN (SELECT [GUID] FROM inserted)
    ALTER TABLE [dbo].[SchedulerTable] ENABLE TRIGGER [setUpdateSchedulerTable]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdateSchedulerTable] ON [dbo].[SchedulerTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    -- The series end is the program's bookkeeping, not a change of the event: writing it alone
    -- stamps nothing.
    IF UPDATE([RecurrenceEnd]) AND NOT (UPDATE([GUID]) OR UPDATE([ParentGUID]) OR UPDATE([Caption])
            OR UPDATE([EventType]) OR UPDATE([Start]) OR UPDATE([Finish]) OR UPDATE([LabelColor])
            OR UPDATE([Location]) OR UPDATE([Message]) OR UPDATE([Options])
            OR UPDATE([RecurrenceIndex]) OR UPDATE([RecurrenceInfo]) OR UPDATE([ResourceID])
            OR UPDATE([State]) OR UPDATE([OwnerID]) OR UPDATE([Deleted]) OR UPDATE([OutlookId])
            OR UPDATE([OutlookDate]) OR UPDATE([IsSynced]) OR UPDATE([ReminderDate])
            OR UPDATE([ReminderMinutesBeforeStart]))
        RETURN
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[SchedulerTable] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [GUID] IN (SELECT [GUID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[SchedulerTable]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [GUID] IN (SELECT [GUID] FROM inserted)
    IF NOT UPDATE([IsSynced])
        UPDATE [dbo].[SchedulerTable] SET [IsSynced] = 0 WHERE [GUID] IN (SELECT [GUID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
-- [RecurrenceEnd] lets the loading procedure skip series that ended before the loaded range. Only
-- the program can compute it; a statement that changes the series (by a client that does not
-- know the column, say) but leaves the column as it was makes it unknown again, so that no
-- series can be hidden by a stale end. [RecurrenceInfo] is ntext, which the trigger tables do
-- not carry: assigning it counts as a change.
CREATE TRIGGER [dbo].[clearRecurrenceEndSchedulerTable] ON [dbo].[SchedulerTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF NOT (UPDATE([RecurrenceInfo]) OR UPDATE([Start]) OR UPDATE([Finish]) OR UPDATE([EventType]))
        RETURN
    DECLARE @InfoAssigned bit
    SET @InfoAssigned = 0
    IF UPDATE([RecurrenceInfo])
        SET @InfoAssigned = 1
    UPDATE T SET [RecurrenceEnd] = NULL
    FROM [dbo].[SchedulerTable] T
    INNER JOIN inserted I ON I.[GUID] = T.[GUID]
    INNER JOIN deleted D ON D.[GUID] = I.[GUID]
    WHERE I.[RecurrenceEnd] IS NOT NULL AND D.[RecurrenceEnd] = I.[RecurrenceEnd]
      AND (@InfoAssigned = 1
           OR EXISTS (SELECT I.[Start], I.[Finish], I.[EventType]
                      EXCEPT SELECT D.[Start], D.[Finish], D.[EventType]))
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationResourcesTable] ON [dbo].[ResourcesTable] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[ResourcesTable] DISABLE TRIGGER [setUpdateResourcesTable]
    UPDATE [dbo].[ResourcesTable] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[ResourcesTable] ENABLE TRIGGER [setUpdateResourcesTable]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdateResourcesTable] ON [dbo].[ResourcesTable] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[ResourcesTable] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[ResourcesTable]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationCustomFields] ON [dbo].[CustomFields] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[CustomFields] DISABLE TRIGGER [setUpdateCustomFields]
    UPDATE [dbo].[CustomFields] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[CustomFields] ENABLE TRIGGER [setUpdateCustomFields]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdateCustomFields] ON [dbo].[CustomFields] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[CustomFields] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[CustomFields]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationCustomValues] ON [dbo].[CustomValues] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[CustomValues] DISABLE TRIGGER [setUpdateCustomValues]
    UPDATE [dbo].[CustomValues] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[CustomValues] ENABLE TRIGGER [setUpdateCustomValues]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdateCustomValues] ON [dbo].[CustomValues] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[CustomValues] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[CustomValues]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationLocationMRU] ON [dbo].[LocationMRU] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[LocationMRU] DISABLE TRIGGER [setUpdateLocationMRU]
    UPDATE [dbo].[LocationMRU] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[LocationMRU] ENABLE TRIGGER [setUpdateLocationMRU]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdateLocationMRU] ON [dbo].[LocationMRU] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[LocationMRU] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [ID] IN (SELECT [ID] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[LocationMRU]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationLabelColor] ON [dbo].[LabelColor] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[LabelColor] DISABLE TRIGGER [setUpdateLabelColor]
    UPDATE [dbo].[LabelColor] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM inserted)
    ALTER TABLE [dbo].[LabelColor] ENABLE TRIGGER [setUpdateLabelColor]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdateLabelColor] ON [dbo].[LabelColor] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    IF UPDATE([Deleted])
    BEGIN
        UPDATE [dbo].[LabelColor] SET [DeletionDate] = getdate(), [DeletionBy] = SUSER_SNAME()
        WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM inserted WHERE [Deleted] = 1)
        RETURN
    END
    UPDATE [dbo].[LabelColor]
    SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME(), [DeletionDate] = NULL, [DeletionBy] = NULL
    WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationPlannerUsers] ON [dbo].[PlannerUsers] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerUsers] DISABLE TRIGGER [setUpdatePlannerUsers]
    UPDATE [dbo].[PlannerUsers] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [UserID] IN (SELECT [UserID] FROM inserted)
    ALTER TABLE [dbo].[PlannerUsers] ENABLE TRIGGER [setUpdatePlannerUsers]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdatePlannerUsers] ON [dbo].[PlannerUsers] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerUsers] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [UserID] IN (SELECT [UserID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationPlannerUserAccess] ON [dbo].[PlannerUserAccess] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerUserAccess] DISABLE TRIGGER [setUpdatePlannerUserAccess]
    UPDATE [dbo].[PlannerUserAccess] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[PlannerUserAccess] ENABLE TRIGGER [setUpdatePlannerUserAccess]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdatePlannerUserAccess] ON [dbo].[PlannerUserAccess] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerUserAccess] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationPlannerGroups] ON [dbo].[PlannerGroups] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerGroups] DISABLE TRIGGER [setUpdatePlannerGroups]
    UPDATE [dbo].[PlannerGroups] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [GroupID] IN (SELECT [GroupID] FROM inserted)
    ALTER TABLE [dbo].[PlannerGroups] ENABLE TRIGGER [setUpdatePlannerGroups]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdatePlannerGroups] ON [dbo].[PlannerGroups] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerGroups] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [GroupID] IN (SELECT [GroupID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationPlannerGroupAccess] ON [dbo].[PlannerGroupAccess] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerGroupAccess] DISABLE TRIGGER [setUpdatePlannerGroupAccess]
    UPDATE [dbo].[PlannerGroupAccess] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[PlannerGroupAccess] ENABLE TRIGGER [setUpdatePlannerGroupAccess]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdatePlannerGroupAccess] ON [dbo].[PlannerGroupAccess] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerGroupAccess] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setCreationPlannerGroupMembers] ON [dbo].[PlannerGroupMembers] FOR INSERT AS
BEGIN
    SET NOCOUNT ON
    ALTER TABLE [dbo].[PlannerGroupMembers] DISABLE TRIGGER [setUpdatePlannerGroupMembers]
    UPDATE [dbo].[PlannerGroupMembers] SET [CreationDate] = getdate(), [CreationBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
    ALTER TABLE [dbo].[PlannerGroupMembers] ENABLE TRIGGER [setUpdatePlannerGroupMembers]
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setUpdatePlannerGroupMembers] ON [dbo].[PlannerGroupMembers] FOR UPDATE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[PlannerGroupMembers] SET [UpdateDate] = getdate(), [UpdateBy] = SUSER_SNAME()
    WHERE [ID] IN (SELECT [ID] FROM inserted)
END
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
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setDeleteVW_SchedulerTable] ON [dbo].[VW_SchedulerTable] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_SchedulerTable] SET [Deleted] = 1 WHERE [GUID] IN (SELECT [GUID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setDeleteVW_ResourcesTable] ON [dbo].[VW_ResourcesTable] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_ResourcesTable] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setDeleteVW_CustomFields] ON [dbo].[VW_CustomFields] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_CustomFields] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setDeleteVW_CustomValues] ON [dbo].[VW_CustomValues] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_CustomValues] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setDeleteVW_LocationMRU] ON [dbo].[VW_LocationMRU] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_LocationMRU] SET [Deleted] = 1 WHERE [ID] IN (SELECT [ID] FROM deleted)
END
GO
SET ANSI_NULLS ON
GO
SET QUOTED_IDENTIFIER ON
GO
CREATE TRIGGER [dbo].[setDeleteVW_LabelColor] ON [dbo].[VW_LabelColor] INSTEAD OF DELETE AS
BEGIN
    SET NOCOUNT ON
    UPDATE [dbo].[VW_LabelColor] SET [Deleted] = 1 WHERE [LabelColorId] IN (SELECT [LabelColorId] FROM deleted)
END
GO
-- Indexes for loading a week: events by resource and time, recurrence patterns and exceptions by
-- resource, patterns by series end, reminders by due date, custom values by event. None is filtered: a filtered index
-- would make every write fail on a connection with other SET options.
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_ResourceStart')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_ResourceStart]
    ON [dbo].[SchedulerTable] ([ResourceID], [Start]) INCLUDE ([Finish], [EventType], [Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_ResourceFinish')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_ResourceFinish]
    ON [dbo].[SchedulerTable] ([ResourceID], [Finish]) INCLUDE ([Start], [EventType], [Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_Patterns')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_Patterns]
    ON [dbo].[SchedulerTable] ([EventType], [ResourceID]) INCLUDE ([Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_SeriesEnd')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_SeriesEnd]
    ON [dbo].[SchedulerTable] ([EventType], [RecurrenceEnd], [ResourceID]) INCLUDE ([Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_SchedulerTable_Reminders')
    CREATE NONCLUSTERED INDEX [IX_SchedulerTable_Reminders]
    ON [dbo].[SchedulerTable] ([ReminderDate]) INCLUDE ([Options], [ResourceID], [Deleted])
GO
IF NOT EXISTS (SELECT * FROM sys.indexes WHERE name = N'IX_CustomValues_SchedulerGUID')
    CREATE NONCLUSTERED INDEX [IX_CustomValues_SchedulerGUID]
    ON [dbo].[CustomValues] ([SchedulerGUID], [CustomFieldsID])
GO
